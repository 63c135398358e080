// One frame's advance of the actions: a screen full of nodes that each bob for ever
// (move, move back, pause), as the levels' hint and idle animations do.
//
// BM_SchedulerStep is the scheduler alone; BM_DirectorFrame is the whole frame's
// engine work without drawing (clock, fade check, actions, pool drain).

#include <benchmark/benchmark.h>

#include "engine/actions/action.h"
#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"

namespace {

using namespace loom;

Action* bob(int i) {
    float dy = 4.0f + static_cast<float>(i % 7);
    return new RepeatForever(new Sequence({new MoveBy(0.5, {0, dy}), new MoveBy(0.5, {0, -dy}), new Delay(0.2),
                                           new ScaleTo(0.1, 1.05f), new ScaleTo(0.1, 1.0f)}));
}

// A running scene of `count` bobbing nodes, stepped a few frames so every action has
// left its first step.
Ref<Scene> busyScene(int count) {
    Director::instance().reset();
    Scheduler::instance().reset();
    Clock::reset();
    Ref<Scene> scene(make<Scene>());
    for (int i = 0; i < count; ++i) {
        Node* n = make<Node>();
        n->setPosition(static_cast<float>(i % 640), static_cast<float>(i % 960));
        n->setContentSize({20, 20});
        scene->addChild(n);
        n->run(bob(i));
    }
    Director::instance().runFirstScene(scene.get());
    for (int f = 0; f < 5; ++f) Director::instance().stepFrame();
    return scene;
}

void tearDown() {
    Director::instance().reset();
    Scheduler::instance().reset();
    AutoreleasePool::current().drain();
    Clock::reset();
}

void BM_SchedulerStep(benchmark::State& state) {
    Ref<Scene> scene = busyScene(static_cast<int>(state.range(0)));
    double dt = Director::instance().frameInterval();
    for (auto _ : state) {
        Clock::advance(dt);
        Scheduler::instance().step(dt);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    scene.reset();
    tearDown();
}
BENCHMARK(BM_SchedulerStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DirectorFrame(benchmark::State& state) {
    Ref<Scene> scene = busyScene(static_cast<int>(state.range(0)));
    for (auto _ : state) Director::instance().stepFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    scene.reset();
    tearDown();
}
BENCHMARK(BM_DirectorFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
