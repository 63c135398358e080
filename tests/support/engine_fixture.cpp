#include "support/engine_fixture.h"

namespace loom::testing {

void EngineTest::SetUp() {
    Director::instance().reset();
    Scheduler::instance().reset();
    Clock::reset();
    stage_ = nullptr;
}

void EngineTest::TearDown() {
    Director::instance().reset();
    Scheduler::instance().reset();
    AutoreleasePool::current().drain();
    Clock::reset();
}

void EngineTest::advance(double seconds) { frames(framesFor(seconds)); }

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

}  // namespace loom::testing
