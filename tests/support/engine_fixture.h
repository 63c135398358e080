#pragma once
// A clean engine for each test: fresh director, scheduler and clock, and helpers
// that advance the virtual clock frame by frame.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/geometry.h"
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
    // Runs frames until the clock reads `seconds` since the test began (rounded to frames).
    void advanceTo(double seconds);
    void frames(int count);
    double now() const { return Clock::now(); }

    // A running scene (entered and ready) to hang nodes on.
    Scene* stage();
    // A plain node at `position`, added to `parent` (the stage by default).
    Node* addNode(Vec2 position = {}, Node* parent = nullptr);

private:
    Scene* stage_ = nullptr;
};

inline int framesFor(double seconds) {
    return static_cast<int>(std::llround(seconds / Director::instance().frameInterval()));
}

// Captures the trace while it lives; the trace is off again afterwards.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // The lines of one event kind ("scene"), in order.
    std::vector<std::string> of(const std::string& ev) const;

private:
    std::vector<std::string> lines_;
};

}  // namespace loom::testing
