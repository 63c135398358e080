#pragma once
// A level played in the process: the level's scene run first, the finger aimed at its
// nodes by path, the clock advanced frame by frame, and what the trace and the audio saw.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/geometry.h"
#include "engine/particles/particle_system.h"
#include "game/support/game_fixture.h"
#include "game/support/level_touch.h"

namespace loom::testing {

inline constexpr double kFrame = 1.0 / 30.0;
inline constexpr double kEps = 1e-6;

inline bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

template <class Level>
class LevelTest : public GameTest {
public:
    void SetUp() override {
        GameTest::SetUp();
        runFirst(Level::createScene());
        level_ = dynamic_cast<Level*>(runningLayer());
        ASSERT_NE(level_, nullptr);
        entered_ = now();
    }

    Level& level() { return *level_; }

    void runUntil(double t) {
        while (now() < t - kEps) frames(1);
    }
    // The flag is still down a frame before `delay` has passed since `from`, and up a
    // frame after.
    void expectOpens(double from, double delay, const std::function<bool()>& open, const char* what) {
        runUntil(from + delay - kFrame);
        EXPECT_FALSE(open()) << what << " opened before " << delay << " s";
        frames(2);
        EXPECT_TRUE(open()) << what << " was not open " << delay << " s after the step before";
    }

    // Puts the finger down on `path`; returns the time of the frame it arrived in.
    double press(const std::string& path) {
        touch(0, centreOf(path));
        return now();
    }
    void lift(const std::string& path) { touch(2, centreOf(path)); }
    double tapAt(const std::string& path) {
        double t = press(path);
        lift(path);
        return t;
    }
    // Strokes with the tool in hand, alternating 4 points left and right of `path`.
    double strokes(const std::string& path, int n) {
        Vec2 at = centreOf(path);
        for (int i = 0; i < n; ++i) touch(1, at + Vec2{i % 2 == 0 ? -4.0f : 4.0f, 0.0f});
        return now();
    }

    int effects() { return static_cast<int>(effectsPlayed(audio()).size()); }
    ParticleSystem* clickBurst() { return particlesFrom(runningLayer(), "particles/click.plist"); }
    // Whether the last touch-down was claimed, as the trace saw it.
    bool lastTouchClaimed() {
        auto touches = trace.of("touch");
        for (auto it = touches.rbegin(); it != touches.rend(); ++it) {
            if (it->find("\"phase\":\"down\"") != std::string::npos) {
                return it->find("\"claimed\":true") != std::string::npos;
            }
        }
        return false;
    }
    // How many times an animation of that name was played, on any timeline.
    int timesAnimated(const std::string& name) {
        int n = 0;
        for (const std::string& a : trace.of("anim")) {
            if (a.find("\"name\":\"" + name + "\"") != std::string::npos) ++n;
        }
        return n;
    }
    bool animPlayed(const std::string& name) { return timesAnimated(name) > 0; }

protected:
    Level* level_ = nullptr;
    double entered_ = 0.0;
};

}  // namespace loom::testing
