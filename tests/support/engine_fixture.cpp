/*
 * Resets the engine's singletons around each test and drives them by whole frames at a fixed 1/30
 * s interval. Every helper that advances time ends in frames(), which steps the director. Nodes
 * hang on a scene that is created and run only when first asked for.
 */
#include "support/engine_fixture.h"

#include "engine/core/trace.h"
#include "engine/render/render_service.h"

namespace loom::testing {

void EngineTest::SetUp() {
    // A draw asked for by the test before, and never served, would draw this test's
    // first frame.
    RenderService::instance().cancelDrawRequest();
    Director::instance().reset();
    Director::instance().setFrameInterval(1.0 / 30.0);
    Scheduler::instance().reset();
    Clock::reset();
    stage_ = nullptr;
}

void EngineTest::TearDown() {
    RenderService::instance().cancelDrawRequest();
    Director::instance().reset();
    Scheduler::instance().reset();
    AutoreleasePool::current().drain();
    Clock::reset();
}

void EngineTest::advance(double seconds) { frames(framesFor(seconds)); }

// The target counts from the clock's reset, so frames already run are subtracted: at frame 12,
// advanceTo(1.0) runs 30 - 12 = 18. A target already passed gives a negative count and runs
// nothing.
void EngineTest::advanceTo(double seconds) {
    frames(framesFor(seconds) - static_cast<int>(Clock::frame()));
}

void EngineTest::frames(int count) {
    for (int i = 0; i < count; ++i) Director::instance().stepFrame();
}

Scene* EngineTest::stage() {
    if (!stage_) {
        stage_ = make<Scene>();
        Director::instance().runFirstScene(stage_);
    }
    return stage_;
}

// stage() is called only when no parent is given, so a test passing its own parent starts no scene
// here.
Node* EngineTest::addNode(Vec2 position, Node* parent) {
    Node* n = make<Node>();
    n->setPosition(position);
    (parent ? parent : stage())->addChild(n);
    return n;
}

TraceCapture::TraceCapture() {
    Trace::setSink([this](const std::string& line) { lines_.push_back(line); });
}

TraceCapture::~TraceCapture() { Trace::setSink(nullptr); }

std::vector<std::string> TraceCapture::of(const std::string& ev) const {
    std::vector<std::string> out;
    std::string needle = "\"ev\":\"" + ev + "\"";
    for (const std::string& l : lines_) {
        if (l.find(needle) != std::string::npos) out.push_back(l);
    }
    return out;
}

}  // namespace loom::testing
