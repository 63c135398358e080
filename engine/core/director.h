#pragma once
// The director: the running scene, scene changes with the game's 0.5 s fade, the
// frame loop and its pause, and the end of the run.
//
// A frame: the clock moves one interval; a fade that has run its time ends (the old
// scene leaves, the new one is ready); input is delivered; HTTP and download
// completions are delivered; actions, timelines and particles advance; a pending
// scene change starts; the autorelease pool is drained; the frame is drawn; pending
// screen captures are written and their completions run.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace loom {

class Scene;

enum class FramePhase { Input, Network, Draw, AfterDraw };

class Director {
public:
    static Director& instance();

    // The first scene: entry and then at once its entry-finished.
    void runFirstScene(Scene* scene);
    // Replaces the running scene through a fade (to black and back) of `fade` seconds.
    // The new scene enters when the fade starts and finishes its entry when it ends;
    // the old scene stops advancing at the start and is left and released at the end.
    void replaceScene(Scene* scene, double fade = 0.5);

    Scene* runningScene() const { return running_.get(); }
    // The scene fading out during a transition, else null.
    Scene* outgoingScene() const { return outgoing_.get(); }
    bool inTransition() const { return transitioning_; }
    // 0..1 darkness of the fade for drawing (0 when no transition runs).
    float fadeDarkness() const;

    // One frame of `frameInterval` seconds (does nothing while paused or ended).
    void stepFrame();
    double frameInterval() const { return interval_; }
    void setFrameInterval(double seconds) { interval_ = seconds; }

    // The app went to the background / came back.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // Ends the run; hosts stop their loop when they see it.
    void end(int status = 0);
    bool hasEnded() const { return ended_; }
    int exitStatus() const { return exitStatus_; }

    // Services hook into the frame at their phase.
    using Hook = std::function<void()>;
    int addHook(FramePhase phase, Hook hook);
    void removeHook(int id);

    // Tears everything down (tests, and the end of a host's run).
    void reset();

private:
    void startPendingScene();
    void finishTransition();
    void runHooks(FramePhase phase);

    Ref<Scene> running_;
    Ref<Scene> outgoing_;
    Ref<Scene> pending_;
    double pendingFade_ = 0.5;
    bool transitioning_ = false;
    double fadeLength_ = 0.5;
    double fadeStart_ = 0.0;

    double interval_ = 1.0 / 30.0;
    bool paused_ = false;
    bool ended_ = false;
    int exitStatus_ = 0;
    bool inFrame_ = false;

    struct HookEntry {
        int id;
        FramePhase phase;
        Hook fn;
    };
    std::vector<HookEntry> hooks_;
    int nextHook_ = 1;
};

}  // namespace loom
