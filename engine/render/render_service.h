#pragma once
// Draws the frame: in the director's Draw phase it collects what the scenes show into a
// DrawList, sorts it by global z-order (scene order within one), and hands it to the
// renderer with the fade's darkness.
//
// During a scene change the outgoing scene is shown while the screen goes dark and the
// incoming one while it lights up again; only one of them is drawn at a time.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/draw_list.h"
#include "engine/render/renderer.h"

namespace loom {

class Scene;
class Texture;

class RenderService {
public:
    static RenderService& instance();

    // Draws with `renderer` from now on; null stops drawing.
    void setRenderer(std::shared_ptr<Renderer> renderer);
    Renderer* renderer() const { return renderer_.get(); }
    // Makes the renderer on the first frame that is drawn, not before: a headless run
    // that never draws never opens a GL context. Tried once; null drops the factory.
    using RendererFactory = std::function<std::shared_ptr<Renderer>()>;
    void setRendererFactory(RendererFactory factory);
    // A frame can be drawn: there is a renderer, or one still to be made.
    bool canDraw() const { return renderer_ || factory_; }

    // A window draws every frame; a headless run draws only frames that a capture waits
    // for (requestDraw), which keeps it far faster than real time.
    void setDrawEveryFrame(bool on) { everyFrame_ = on; }
    bool drawEveryFrame() const { return everyFrame_; }
    // The next frame is drawn even when frames are not drawn every time.
    void requestDraw() { drawRequested_ = true; }
    // Forgets a request no frame has served yet (a run or a test that ends before it).
    void cancelDrawRequest() { drawRequested_ = false; }

    // Collects, sorts and draws the frame now; false without a renderer.
    bool drawNow();
    // What the screen shows at this moment, sorted for drawing (blur effects left out:
    // they are applied only when a frame is drawn).
    void collect(DrawList& list);
    // The scene drawn at this moment: the outgoing one in the first half of a fade.
    Scene* shownScene() const;
    // Frames drawn so far; a capture waits for this to move.
    unsigned long long drawCount() const { return draws_; }
    const DrawList& lastList() const { return list_; }

private:
    RenderService();
    void onDraw();
    void followFade();

    bool ensureRenderer();

    std::shared_ptr<Renderer> renderer_;
    RendererFactory factory_;
    bool everyFrame_ = true;
    bool drawRequested_ = false;
    unsigned long long draws_ = 0;
    DrawList list_;
    // The blurred subtrees of the last frame drawn (nodes with a blur effect); list_
    // points at them.
    std::vector<Ref<Texture>> blurred_;

    // Which half of the fade is running. The darkness rises in the first half and falls
    // in the second; it is followed every frame, drawn or not.
    Weak<Scene> fadingOut_;
    float lastDarkness_ = 0.0f;
    bool secondHalf_ = false;
    long long followedFrame_ = -1;
};

}  // namespace loom
