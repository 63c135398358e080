// Cost of handing touches to listeners in a scene the size of a busy level.

#include <benchmark/benchmark.h>

#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/input/event_dispatcher.h"

using namespace loom;

namespace {

// A scene of `groups` subtrees of ten nodes each; one listener in every group, none
// claiming until the last one asked (the level's layer at the bottom).
Scene* busyScene(int groups) {
    auto* scene = make<Scene>();
    auto* layer = make<Layer>();
    scene->addChild(layer);
    auto* bottom = make<TouchListener>();
    bottom->onBegan = [](const Touch&) { return true; };
    bottom->setSwallowTouches(true);
    EventDispatcher::instance().addListener(bottom, layer);
    for (int g = 0; g < groups; ++g) {
        auto* group = make<Node>();
        layer->addChild(group, g % 3 - 1);
        for (int k = 0; k < 9; ++k) group->addChild(make<Node>(), k % 2 ? 1 : -1);
        auto* l = make<TouchListener>();
        l->onBegan = [](const Touch&) { return false; };
        EventDispatcher::instance().addListener(l, group);
    }
    return scene;
}

void BM_TapThroughListeners(benchmark::State& state) {
    Director::instance().reset();
    EventDispatcher::instance().reset();
    Director::instance().runFirstScene(busyScene(static_cast<int>(state.range(0))));
    auto& d = EventDispatcher::instance();
    for (auto _ : state) {
        d.queueTouch(TouchPhase::Down, {320, 480});
        d.queueTouch(TouchPhase::Move, {330, 480});
        d.queueTouch(TouchPhase::Up, {330, 480});
        d.deliverQueued();
    }
    state.SetItemsProcessed(state.iterations() * 3);
    EventDispatcher::instance().reset();
    Director::instance().reset();
    Scheduler::instance().reset();
}
BENCHMARK(BM_TapThroughListeners)->Arg(5)->Arg(50)->Arg(200);

}  // namespace
