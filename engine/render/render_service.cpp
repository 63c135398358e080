#include "engine/render/render_service.h"

#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/render/blur_effect.h"
#include "engine/render/texture.h"

namespace loom {

namespace {
// Frame-to-frame rises of the darkness are far larger than this (a 0.25 s half at
// 30 frames a second rises by 0.13); equal values straddle the midpoint.
constexpr float kDarknessSlack = 1e-4f;
}  // namespace

RenderService& RenderService::instance() {
    static RenderService* s = new RenderService();
    return *s;
}

RenderService::RenderService() {
    Director::instance().addHook(FramePhase::Draw, [this] { onDraw(); });
}

void RenderService::setRenderer(std::shared_ptr<Renderer> renderer) { renderer_ = std::move(renderer); }

void RenderService::setRendererFactory(RendererFactory factory) { factory_ = std::move(factory); }

bool RenderService::ensureRenderer() {
    if (renderer_) return true;
    if (!factory_) return false;
    RendererFactory make = std::move(factory_);
    factory_ = nullptr;
    renderer_ = make();
    return renderer_ != nullptr;
}

void RenderService::onDraw() {
    followFade();
    if (!everyFrame_ && !drawRequested_) return;
    if (!ensureRenderer()) return;
    drawNow();
}

void RenderService::followFade() {
    Director& d = Director::instance();
    Scene* out = d.outgoingScene();
    if (!out) {
        fadingOut_ = Weak<Scene>();
        secondHalf_ = false;
        return;
    }
    float dark = d.fadeDarkness();
    if (fadingOut_.get() != out) {
        // A fade seen for the first time has only just begun.
        fadingOut_ = Weak<Scene>(out);
        secondHalf_ = dark >= 1.0f;
    } else if (followedFrame_ != Clock::frame()) {
        if (dark <= lastDarkness_ + kDarknessSlack || dark >= 1.0f) secondHalf_ = true;
    } else {
        return;
    }
    followedFrame_ = Clock::frame();
    lastDarkness_ = dark;
}

Scene* RenderService::shownScene() const {
    Director& d = Director::instance();
    Scene* out = d.outgoingScene();
    if (out && (fadingOut_.get() != out || !secondHalf_)) return out;
    return d.runningScene();
}

void RenderService::collect(DrawList& list) {
    list.clear();
    if (Scene* scene = shownScene()) scene->visit(list, Affine::identity(), 1.0f);
    list.sort();
}

bool RenderService::drawNow() {
    if (!ensureRenderer()) return false;
    followFade();
    drawRequested_ = false;
    blurred_.clear();
    if (anyBlurEffect()) {
        // Blurred subtrees are drawn on their own first; the frame is collected through them.
        collectWithBlur(shownScene(), *renderer_, list_, blurred_);
    } else {
        collect(list_);
    }
    renderer_->render(list_, Director::instance().fadeDarkness());
    renderer_->present();
    ++draws_;
    return true;
}

}  // namespace loom
