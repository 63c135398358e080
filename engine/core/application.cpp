/*
 * Holds two process-wide slots, the current Application and the current View, and guards the
 * view's sizes. Constructing an Application makes it current; setCurrentView() takes ownership and
 * destroys the view it replaces.
 */
#include "engine/core/application.h"

namespace loom {

namespace {
Application* g_app = nullptr;
std::unique_ptr<View>& viewSlot() {
    static std::unique_ptr<View> v;
    return v;
}
}  // namespace

Application::Application() { g_app = this; }
Application::~Application() {
    // A newer Application may hold the slot by now and must keep it.
    if (g_app == this) g_app = nullptr;
}
Application* Application::current() { return g_app; }

View::View(std::string name, float w, float h) : name_(std::move(name)), frameW_(w), frameH_(h) {}

void View::setFrameSize(float w, float h) {
    if (w > 0 && h > 0) {
        frameW_ = w;
        frameH_ = h;
    }
}

void View::setDesignResolution(float w, float h, FitPolicy policy) {
    // Both sizes must be positive or neither is taken, so scaleX() and scaleY() do not divide by
    // zero. The policy is stored either way.
    if (w > 0 && h > 0) {
        designW_ = w;
        designH_ = h;
    }
    policy_ = policy;
}

View* currentView() { return viewSlot().get(); }
void setCurrentView(std::unique_ptr<View> view) { viewSlot() = std::move(view); }

}  // namespace loom
