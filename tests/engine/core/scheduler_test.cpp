// The scheduler's per-frame updates and its bookkeeping of nodes that come and go.

#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace loom;

class SchedulerTest : public loom::testing::EngineTest {
protected:
    Scheduler& scheduler() { return Scheduler::instance(); }
    // Only the address of this field matters. Together with a node it names one scheduled update,
    // and the value is never read.
    int key = 0;
};

TEST_F(SchedulerTest, AnUpdateRunsEachFrameWithTheFrameTimeWhileItsNodeRuns) {
    // Held by a Ref because no scene owns the node yet, and the two frames below would otherwise
    // drain it from the pool.
    Ref<Node> n(make<Node>());
    std::vector<double> seen;
    scheduler().schedule(n.get(), &key, [&](double dt) { seen.push_back(dt); });
    frames(2);
    EXPECT_TRUE(seen.empty()) << "not in the scene yet";
    stage()->addChild(n.get());
    frames(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0], 1.0 / 30.0);
    n->pauseActions();
    frames(2);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SchedulerTest, AnUpdateMayReplaceOrRemoveItselfWhileItRuns) {
    Node* n = addNode();
    std::vector<int> calls;
    // The node pointer is captured by value in both functions, so the inner one keeps its own copy
    // once it has replaced the outer one.
    scheduler().schedule(n, &key, [&, n](double) {
        calls.push_back(1);
        // Replacing the running function must not destroy it under its own feet.
        scheduler().schedule(n, &key, [&, n](double) {
            calls.push_back(2);
            scheduler().unschedule(n, &key);
        });
        calls.push_back(1);
    });
    frames(3);
    // Frame one records 1 on both sides of the replacement, frame two runs the new function, which
    // records 2 and unschedules itself, and frame three finds nothing to run.
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
    EXPECT_FALSE(scheduler().isScheduled(n, &key));
    EXPECT_EQ(scheduler().targetCount(), 0u);
}

TEST_F(SchedulerTest, CleanupEndsTheUpdatesOfTheWholeSubtree) {
    Node* parent = addNode();
    Node* child = addNode({}, parent);
    int ticks = 0;
    scheduler().schedule(child, &key, [&](double) { ++ticks; });
    frames(1);
    parent->removeFromParent();
    frames(3);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(scheduler().targetCount(), 0u);
}

TEST_F(SchedulerTest, ManyNodesDyingInOneFrameAreAllForgotten) {
    Node* crowd = addNode();
    for (int i = 0; i < 200; ++i) {
        Node* n = addNode({}, crowd);
        n->run(new RepeatForever(new Sequence({new MoveBy(0.1, {1, 0}), new Delay(0.1)})));
        if (i % 2) scheduler().schedule(n, &key, [](double) {});
    }
    frames(2);
    // Each node has an action and every second one an update too, yet the count is 200 and not
    // 300: a node counts once however much it runs.
    EXPECT_EQ(scheduler().targetCount(), 200u);
    // One of them takes the whole crowd down from inside its own step.
    crowd->children()[57]->run(new CallWithNode([](Node* self) { self->parent()->removeFromParent(); }));
    frames(1);
    EXPECT_EQ(scheduler().targetCount(), 0u);
}
