#pragma once
// When the window's next frame is due: every frame interval exactly, in the clock's own
// ticks, the remainder carried so 30 frames take one second (not 30 x 33 ms). A host
// that falls far behind (a stall, a debugger) starts counting again from now.

#include <cstdint>

namespace loom::host {

class FramePacer {
public:
    // `ticksPerSecond`: the clock's resolution; `framesPerSecond`: 30 for the game.
    FramePacer(uint64_t ticksPerSecond, uint64_t framesPerSecond)
        : perSecond_(ticksPerSecond), fps_(framesPerSecond ? framesPerSecond : 1) {}

    // Called after a frame at tick `now`: the tick at which the next one is due.
    uint64_t next(uint64_t now) {
        if (!started_ || now > due_ + perSecond_ / 4) {
            started_ = true;
            due_ = now;
            carry_ = 0;
        }
        // One interval is perSecond / fps ticks plus a remainder of perSecond % fps
        // ticks in fps parts: the parts add up to whole ticks as frames pass.
        due_ += perSecond_ / fps_;
        carry_ += perSecond_ % fps_;
        if (carry_ >= fps_) {
            due_ += carry_ / fps_;
            carry_ %= fps_;
        }
        return due_;
    }
    // Counting starts again at the next frame (the window came back from the background).
    void restart() { started_ = false; }

private:
    uint64_t perSecond_;
    uint64_t fps_;
    uint64_t due_ = 0;
    uint64_t carry_ = 0;
    bool started_ = false;
};

}  // namespace loom::host
