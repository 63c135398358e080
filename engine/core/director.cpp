/*
 * Runs the frame loop and the change from one scene to the next. A frame advances the clock, ends
 * a fade that is due, runs the input and network hooks, steps the scheduler, starts a requested
 * scene change, drains the autorelease pool and then draws. During a fade both scenes are held:
 * the new one has been entered, while the old one is paused and gets its exit only when the fade
 * ends.
 */
#include "engine/core/director.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/core/trace.h"

namespace loom {

namespace {
void traceScene(Scene* scene, const char* phase) {
    if (!Trace::enabled() || !scene) return;
    Trace::event("scene").str("name", scene->label()).str("phase", phase).emit();
}
}  // namespace

Director& Director::instance() {
    static Director* d = new Director();
    return *d;
}

void Director::runFirstScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = scene;
    // Each phase is traced before what the scene does in it.
    traceScene(scene, "enter");
    scene->onEnter();
    traceScene(scene, "ready");
    scene->onEntryFinished();
}

void Director::replaceScene(Scene* scene, double fade) {
    if (!scene || scene == running_.get()) return;
    if (!running_) {
        runFirstScene(scene);
        return;
    }
    // A second request in the same frame overwrites the first, so only the last scene asked for is
    // entered.
    pending_ = scene;
    pendingFade_ = fade;
    // Outside a frame (start-up code, tests) the change starts at once.
    if (!inFrame_) startPendingScene();
}

void Director::startPendingScene() {
    if (!pending_) return;
    // A fade still under way is completed first, so its old scene gets its exit and its new one is
    // made ready before being replaced in turn.
    if (transitioning_) finishTransition();
    Ref<Scene> next = pending_;
    // Emptied before onEnter() runs, so a scene change requested from there is not wiped out.
    pending_.reset();
    outgoing_ = running_;
    running_ = next;
    fadeLength_ = std::max(0.0, pendingFade_);
    fadeStart_ = Clock::now();
    transitioning_ = true;
    if (outgoing_) outgoing_->setTreePaused(true);
    traceScene(next.get(), "enter");
    next->onEnter();
    // With a zero or negative fade, the old scene's exit and the new one's ready phase follow
    // within this call.
    if (fadeLength_ <= kTimeEpsilon) finishTransition();
}

void Director::finishTransition() {
    // The state is cleared and both scenes are held in locals before any callback, so a callback
    // that starts another change finds this one closed and cannot free a scene still in use.
    transitioning_ = false;
    Ref<Scene> old = outgoing_;
    Ref<Scene> ready = running_;
    outgoing_.reset();
    if (old) {
        traceScene(old.get(), "exit");
        old->onExit();
        old->cleanup();
    }
    if (ready) {
        traceScene(ready.get(), "ready");
        ready->onEntryFinished();
    }
}

float Director::fadeDarkness() const {
    if (!transitioning_ || fadeLength_ <= 0.0) return 0.0f;
    double half = fadeLength_ / 2.0;
    double t = Clock::now() - fadeStart_;
    // Rises to full darkness at the midpoint, then falls: a 2 second fade gives 0.5 at 0.5 s, 1 at
    // 1 s and 0.5 at 1.5 s.
    double d = t < half ? t / half : 1.0 - (t - half) / half;
    return static_cast<float>(std::clamp(d, 0.0, 1.0));
}

void Director::stepFrame() {
    // The clock stands still too, so a fade in progress waits while paused.
    if (paused_ || ended_) return;
    inFrame_ = true;
    Clock::advance(interval_);
    // The fade ends before the frame's input: a touch in the frame the new scene is
    // ready reaches it.
    if (transitioning_ && Clock::now() - fadeStart_ >= fadeLength_ - kTimeEpsilon) finishTransition();
    runHooks(FramePhase::Input);
    runHooks(FramePhase::Network);
    Scheduler::instance().step(interval_);
    // Placed after the scheduler step, so a change requested there is entered before this frame's
    // draw hooks.
    startPendingScene();
    AutoreleasePool::current().drain();
    runHooks(FramePhase::Draw);
    runHooks(FramePhase::AfterDraw);
    inFrame_ = false;
}

void Director::end(int status) {
    // The first call decides the exit status.
    if (ended_) return;
    ended_ = true;
    exitStatus_ = status;
}

int Director::addHook(FramePhase phase, Hook hook) {
    int id = nextHook_++;
    hooks_.push_back({id, phase, std::move(hook)});
    return id;
}

void Director::removeHook(int id) {
    std::erase_if(hooks_, [id](const HookEntry& h) { return h.id == id; });
}

void Director::runHooks(FramePhase phase) {
    // Copy: a hook may add or remove hooks.
    std::vector<HookEntry> now;
    for (const HookEntry& h : hooks_) {
        if (h.phase == phase) now.push_back(h);
    }
    // A hook removed during this pass still runs if it was copied; one added waits for the next
    // pass of its phase.
    for (HookEntry& h : now) h.fn();
}

void Director::reset() {
    // A scene still waiting was never entered, so it is dropped without an exit.
    pending_.reset();
    if (outgoing_) {
        outgoing_->onExit();
        outgoing_->cleanup();
        outgoing_.reset();
    }
    if (running_) {
        running_->onExit();
        running_->cleanup();
        running_.reset();
    }
    // Hooks are not cleared here and stay registered after a reset.
    transitioning_ = false;
    paused_ = false;
    ended_ = false;
    exitStatus_ = 0;
    inFrame_ = false;
    AutoreleasePool::current().drain();
}

}  // namespace loom
