#pragma once
// The game's entry as the hosts see it: the rendering-context request, the launch,
// and the background / foreground hooks of the platform's life cycle.

#include <memory>
#include <string>

namespace loom {

struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Called before the view exists.
    virtual void requestContext(ContextAttributes& attributes) { (void)attributes; }
    // Called once when the game starts; false means it could not start.
    virtual bool launch() = 0;
    // The activity paused / came back.
    virtual void enteredBackground() {}
    virtual void enteringForeground() {}

    static Application* current();
};

// How the design area maps onto the screen.
enum class FitPolicy { ExactFit };

// The view: the screen's pixels and the design resolution drawn onto them.
class View {
public:
    explicit View(std::string name, float framePixelsWide = 640.0f, float framePixelsHigh = 960.0f);

    const std::string& name() const { return name_; }
    void setFrameSize(float w, float h);
    float frameWidth() const { return frameW_; }
    float frameHeight() const { return frameH_; }
    void setDesignResolution(float w, float h, FitPolicy policy);
    float designWidth() const { return designW_; }
    float designHeight() const { return designH_; }
    // Screen pixels over design points, independently in x and y (exact fit).
    float scaleX() const { return frameW_ / designW_; }
    float scaleY() const { return frameH_ / designH_; }
    void setShowStats(bool on) { stats_ = on; }
    bool showStats() const { return stats_; }

private:
    std::string name_;
    float frameW_, frameH_;
    float designW_ = 640.0f, designH_ = 960.0f;
    FitPolicy policy_ = FitPolicy::ExactFit;
    bool stats_ = false;
};

// The engine's view, owned by the director's side of the engine; null until a host
// or the game creates one.
View* currentView();
void setCurrentView(std::unique_ptr<View> view);

}  // namespace loom
