#pragma once
// Seconds since launch as the game sees them. The director advances it one frame
// interval at the start of every frame; headless runs and tests never read the wall clock.

namespace loom {

class Clock {
public:
    static double now() { return now_; }
    static long long frame() { return frame_; }
    static void advance(double dt) {
        now_ += dt;
        ++frame_;
    }
    static void reset() {
        now_ = 0.0;
        frame_ = 0;
    }

private:
    static inline double now_ = 0.0;
    static inline long long frame_ = 0;
};

}  // namespace loom
