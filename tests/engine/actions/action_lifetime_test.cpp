// Actions against the life of their nodes: stopping, removing the node they run on,
// calls that start new actions, nodes that are hidden or not yet in the scene, and
// the data a call carries.

#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace loom;

class ActionLifetime : public loom::testing::EngineTest {
protected:
    int calls = 0;
    Call* count() {
        return new Call([this] { ++calls; });
    }
};

TEST_F(ActionLifetime, StopAllFreezesTheNodeAndDropsEveryAction) {
    Node* n = addNode({0, 0});
    n->run(new MoveBy(1.0, {100, 0}));
    // An endless action is among the three, because it is one that would never leave by itself.
    n->run(new RepeatForever(new RotateBy(1.0, 360.0f)));
    n->run(new Sequence({new Delay(0.6), count()}));
    advanceTo(0.5);
    Vec2 at = n->position();
    // Comes at 0.5 s, before the call due at 0.6 s, so a count of 0 afterwards shows that the
    // pending call was dropped.
    n->stopActions();
    EXPECT_EQ(n->runningActionCount(), 0u);
    advance(1.0);
    EXPECT_EQ(n->position(), at);
    EXPECT_EQ(calls, 0);
}

TEST_F(ActionLifetime, AScaleSetAfterStoppingAPopInStays) {
    // A tick tapped during its pop-in: stop its actions first, then set the final scale.
    Node* tick = addNode();
    tick->setScale(0.0f);
    tick->run(new ScaleTo(0.2, 1.0f));
    // Two frames bring the scale about a third of the way. Were the action still running
    // afterwards, it would end by writing 1.0 over the 1.2 set below.
    frames(2);
    tick->stopActions();
    tick->setScale(1.2f);
    advance(0.5);
    EXPECT_EQ(tick->scaleX(), 1.2f);
}

TEST_F(ActionLifetime, StopActionAndStopByTagEndOnlyTheOneNamed) {
    Node* n = addNode({0, 0});
    // run hands back the action it was given, and that pointer is what stopAction later takes.
    Action* slide = n->run(new MoveBy(1.0, {10, 0}));
    auto* rise = new MoveBy(1.0, {0, 10});
    rise->setTag(7);
    n->run(rise);
    n->run(new ScaleTo(1.0, 2.0f));
    EXPECT_EQ(n->actionTagged(7), rise);
    // Both moves end before any frame has passed, so the position stays at the origin. The scaling
    // was neither named nor tagged and must still reach 2.0.
    n->stopAction(slide);
    n->stopActionTagged(7);
    EXPECT_EQ(n->actionTagged(7), nullptr);
    advance(1.0);
    EXPECT_EQ(n->position(), Vec2(0, 0));
    EXPECT_EQ(n->scaleX(), 2.0f);
}

TEST_F(ActionLifetime, AnActionMayRemoveItsOwnNodeMidSequence) {
    Node* n = addNode();
    // A weak reference shows when the node is destroyed without keeping it alive.
    Weak<Node> watch(n);
    n->run(new Sequence({new Delay(0.5), new RemoveSelf(), count(), new Delay(1.0), count()}));
    advanceTo(0.5);
    EXPECT_TRUE(watch.expired()) << "removed and released in the frame it left";
    EXPECT_EQ(stage()->childCount(), 0u);
    advance(2.0);
    EXPECT_EQ(calls, 0) << "steps after the removal never run";
    // The scheduler must hold no entry for the dead node, or a later frame would step it.
    EXPECT_EQ(Scheduler::instance().targetCount(), 0u);
}

TEST_F(ActionLifetime, AnActionMayRemoveAnAncestorOfItsNode) {
    // The loading bar removes its whole overlay from a step of the bar's own action.
    Node* overlay = addNode();
    Node* bar = addNode({}, overlay);
    Node* sibling = addNode({}, overlay);
    Weak<Node> watchOverlay(overlay), watchBar(bar);
    // Gives the overlay a second running action, so the removal drops a target besides the one
    // whose step is running.
    sibling->run(new RepeatForever(new MoveBy(0.1, {1, 0})));
    // The removed node is the parent, so the bar goes with it in the middle of its own sequence,
    // and the count after this step must not run.
    bar->run(new Sequence({new Delay(0.3), new CallWithNode([](Node* self) { self->parent()->removeFromParent(); }),
                                 count()}));
    advanceTo(0.3);
    EXPECT_TRUE(watchOverlay.expired());
    EXPECT_TRUE(watchBar.expired());
    advance(1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Scheduler::instance().targetCount(), 0u);
}

TEST_F(ActionLifetime, ACallMayRunANewActionOnItsOwnNode) {
    Node* n = addNode({0, 0});
    n->run(new Sequence({new Delay(0.5), new CallWithNode([](Node* self) {
                                   // The new sequence starts at 0.5 s, jumps to x 50 and then
                                   // needs another 0.5 s for the move, so it is complete at 1.0 s.
                                   self->run(new Sequence({new Place({50, 0}), new MoveBy(0.5, {0, 20})}));
                               })}));
    advanceTo(0.5);
    EXPECT_EQ(n->position(), Vec2(50, 0)) << "the new action's instant step runs in the same frame";
    advanceTo(1.0);
    EXPECT_EQ(n->position(), Vec2(50, 20));
}

TEST_F(ActionLifetime, ACallMayStopEverythingOnItsNodeAndStartAgain) {
    // The canned reset stops a node's actions from a call step, then gives new ones.
    Node* n = addNode({0, 0});
    n->run(new RepeatForever(new MoveBy(0.2, {1, 0})));
    n->run(new Sequence({new Delay(0.4), new CallWithNode([](Node* self) {
                                   // This also ends the sequence that is making the call, so that
                                   // sequence has to cope with being stopped from inside one of
                                   // its own steps.
                                   self->stopActions();
                                   self->setPosition(0, 0);
                                   self->run(new MoveBy(0.5, {0, 10}));
                               }),
                               count()}));
    advanceTo(0.4);
    // Only the new move is left: the endless move and the calling sequence are both gone.
    EXPECT_EQ(n->runningActionCount(), 1u);
    advanceTo(0.9);
    EXPECT_EQ(n->position(), Vec2(0, 10));
    EXPECT_EQ(calls, 0) << "the stopped sequence's later steps do not run";
}

TEST_F(ActionLifetime, ActionsRunOnHiddenNodes) {
    Node* n = addNode({0, 0});
    // Hiding affects drawing, not time: the move and the call after it must still finish at 0.5 s.
    n->setVisible(false);
    n->run(new Sequence({new MoveBy(0.5, {10, 0}), count()}));
    advanceTo(0.5);
    EXPECT_EQ(n->position(), Vec2(10, 0));
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionLifetime, ActionsGivenBeforeTheNodeIsAddedStartCountingWhenItIs) {
    // Sets up the scene first, so that the node's waiting is due to its being outside the scene.
    stage();
    // No scene owns the parent yet, so this reference keeps it, and through it the child, alive
    // over the frames below.
    Ref<Node> parent(make<Node>());
    Node* n = make<Node>();
    parent->addChild(n);
    n->run(new Sequence({new Delay(1.0), count()}));
    advance(2.0);
    EXPECT_EQ(calls, 0) << "a node outside the running scene waits";
    // The 1.0 s wait counts from here. The 2.0 s spent outside the scene are longer than the wait,
    // so counting them would have made the call run already.
    double addedAt = now();
    stage()->addChild(parent.get());
    advanceTo(addedAt + 0.96);
    EXPECT_EQ(calls, 0);
    advanceTo(addedAt + 1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionLifetime, ANodeTakenOutWithoutCleanupPausesAndGoesOnWhenBack) {
    Node* n = addNode({0, 0});
    // Once the node is out of its parent, this is the reference that keeps it from being
    // destroyed.
    Ref<Node> keep(n);
    n->run(new MoveBy(1.0, {30, 0}));
    advanceTo(0.5);
    // With false the actions are kept and only held. The move stays at x 15 for the second outside
    // and needs its other 0.5 s after the return.
    n->removeFromParent(false);
    advance(1.0);
    EXPECT_NEAR(n->position().x, 15.0f, 1e-3);
    stage()->addChild(n);
    advance(0.5);
    EXPECT_EQ(n->position(), Vec2(30, 0));
}

TEST_F(ActionLifetime, PausedNodeActionsHoldAndResumeWhereTheyStopped) {
    Node* n = addNode({0, 0});
    n->run(new MoveBy(1.0, {30, 0}));
    advanceTo(0.5);
    // The node stays in the scene this time. The paused second does not count towards the move, so
    // 0.5 s is still to run after resuming.
    n->pauseActions();
    advance(1.0);
    EXPECT_NEAR(n->position().x, 15.0f, 1e-3);
    n->resumeActions();
    advance(0.5);
    EXPECT_EQ(n->position(), Vec2(30, 0));
}

TEST_F(ActionLifetime, ACallKeepsItsAutoreleasedDataAliveUntilItRuns) {
    Node* n = addNode();
    Node* data = make<Node>();
    data->setName("payload");
    Weak<Node> watch(data);
    std::string seen;
    n->run(new Sequence({new Delay(0.5), new CallWithData(
                                                   [&](Node* self, Object* d) {
                                                       EXPECT_EQ(self, n);
                                                       seen = static_cast<Node*>(d)->name();
                                                   },
                                                   data)}));
    frames(3);  // the pool has been drained since
    // Nothing in the test holds the data, so its being alive here shows that the action owns a
    // reference to it.
    EXPECT_FALSE(watch.expired());
    advanceTo(0.5);
    EXPECT_EQ(seen, "payload");
    frames(1);
    EXPECT_TRUE(watch.expired()) << "released with the finished action";
}

TEST_F(ActionLifetime, ARunningActionGivenAgainIsNotRunTwice) {
    Node* a = addNode({0, 0});
    Node* b = addNode({0, 0});
    Action* move = a->run(new MoveBy(1.0, {10, 0}));
    // The action already belongs to the first node, so giving it to the second has no effect, and
    // giving it to the first again does not double the move: x ends at 10, not 20.
    b->run(move);
    a->run(move);
    advance(1.0);
    EXPECT_EQ(a->position(), Vec2(10, 0));
    EXPECT_EQ(b->position(), Vec2(0, 0));
}

TEST_F(ActionLifetime, AFinishedActionMayBeGivenAgain) {
    Node* n = addNode({0, 0});
    // The node lets go of an action when it finishes. This reference keeps the object for the
    // second run, which starts from where the first ended: 10 + 10 = 20.
    Ref<Action> hop(new MoveBy(0.5, {0, 10}));
    n->run(hop.get());
    advance(0.5);
    n->run(hop.get());
    advance(0.5);
    EXPECT_EQ(n->position(), Vec2(0, 20));
}

TEST_F(ActionLifetime, ANodeDestroyedWithPendingActionsLeavesNothingBehind) {
    // The stage is made before the count is taken, so its own objects do not look like leftovers.
    stage();
    int64_t before = Object::liveCount();
    {
        Node* n = addNode();
        n->run(new Sequence({new Delay(5.0), count()}));
        n->run(new RepeatForever(new MoveBy(1.0, {1, 1})));
        advance(0.5);
        n->removeFromParent();
    }
    // Gives objects waiting in the autorelease pool a frame in which to go before they are
    // counted.
    frames(1);
    EXPECT_EQ(Scheduler::instance().targetCount(), 0u);
    EXPECT_EQ(Object::liveCount(), before);
    // Runs past the 5.0 s wait, so a call that had survived its node would show up here.
    advance(6.0);
    EXPECT_EQ(calls, 0);
}
