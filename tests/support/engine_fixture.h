#pragma once
// A clean engine for each test: fresh director, scheduler and clock, and helpers
// that advance the virtual clock frame by frame.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"

namespace loom::testing {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames until `seconds` of virtual time have passed (rounded to frames).
    void advance(double seconds);
    void frames(int count);
    double now() const { return Clock::now(); }

    // A running scene (entered and ready) to hang nodes on.
    Scene* stage();

private:
    Scene* stage_ = nullptr;
};

inline int framesFor(double seconds) {
    return static_cast<int>(std::llround(seconds / Director::instance().frameInterval()));
}

}  // namespace loom::testing
