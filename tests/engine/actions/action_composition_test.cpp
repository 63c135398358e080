// Sequences, spawns, repeats and eased composites: how their steps share time.

#include <algorithm>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace loom;

class ActionComposition : public loom::testing::EngineTest {
protected:
    int calls = 0;
    // Makes a new action on each call, because every place in a sequence needs its own. All of
    // them add to the same counter, so a test reads the total.
    Call* count() {
        return new Call([this] { ++calls; });
    }
};

TEST_F(ActionComposition, ASpawnEndsWithItsLongestMember) {
    Node* n = addNode();
    // The inner sequence takes 0.5 + 1.5 = 2.0 s and outlasts the 1.0 s move, so the count may not
    // run until 2.0 s.
    n->run(new Sequence({new Parallel({new MoveBy(1.0, {100, 0}), new Sequence({new Delay(0.5), new FadeOut(1.5)})}),
                               count()}));
    advanceTo(1.0);
    EXPECT_FLOAT_EQ(n->position().x, 100.0f);
    EXPECT_EQ(calls, 0);
    // Stops short of frame 60, which lands on 2.0 s at 30 frames a second.
    advanceTo(1.96);
    EXPECT_EQ(calls, 0);
    advanceTo(2.0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n->opacity(), 0);
}

TEST_F(ActionComposition, MovesInASpawnAddUp) {
    Node* n = addNode({5, 5});
    // Both moves change the same position, so each has to add its own share. At 0.5 s the first
    // has given half of 10 and the second all of 20: (5 + 5, 5 + 20). If each wrote a position of
    // its own, one would wipe out the other.
    n->run(new Parallel({new MoveBy(1.0, {10, 0}), new MoveBy(0.5, {0, 20})}));
    advanceTo(0.5);
    EXPECT_NEAR(n->position().x, 10.0f, 1e-4);
    EXPECT_NEAR(n->position().y, 25.0f, 1e-4);
    advanceTo(1.0);
    EXPECT_EQ(n->position(), Vec2(15, 25));
}

TEST_F(ActionComposition, AMoveByAfterAnotherStartsWhereTheFirstEnded) {
    Node* n = addNode({0, 0});
    // The last move must read its start when its turn comes. From (10, 10) it ends at (0, 0); a
    // start taken when the sequence began would give (-10, -10). At 0.8 s the middle move is 0.3 /
    // 0.5 = 0.6 done, hence y 6.
    n->run(new Sequence({new MoveBy(0.5, {10, 0}), new MoveTo(0.5, {10, 10}), new MoveBy(0.5, {-10, -10})}));
    advanceTo(0.8);
    EXPECT_NEAR(n->position().y, 6.0f, 1e-4);
    advanceTo(1.5);
    EXPECT_EQ(n->position(), Vec2(0, 0));
}

TEST_F(ActionComposition, ShakeForeverBobsUpAndBackAndIsHomeAtEveryFullCycle) {
    // The canned shake: up 10 in 0.5 s, down 10 in 0.5 s, for as long as the screen lasts.
    Node* n = addNode({320, 480});
    n->run(new RepeatForever(new Sequence({new MoveBy(0.5, {0, 10}), new MoveBy(0.5, {0, -10})})));
    advanceTo(0.3);
    EXPECT_NEAR(n->position().y, 486.0f, 1e-3);
    advanceTo(0.5);
    EXPECT_FLOAT_EQ(n->position().y, 490.0f);
    advanceTo(0.8);
    EXPECT_NEAR(n->position().y, 484.0f, 1e-3);
    // The comparison is exact, so a rounding error left by one cycle would add up over two minutes
    // and fail here.
    for (int cycle = 1; cycle <= 120; ++cycle) {
        advanceTo(cycle);
        ASSERT_EQ(n->position(), Vec2(320, 480)) << "after cycle " << cycle;
    }
}

TEST_F(ActionComposition, AnEasedShakeIsHomeAtEveryFullCycleAndAtTheTopHalfWay) {
    Node* n = addNode({100.3f, 200.7f});
    // The easing covers the whole up-and-down cycle, not each move. At half time the curve gives
    // exactly 0.5, the boundary between the moves, so y is 200.7 + 10. The start has no exact
    // float form, which makes any drift between cycles show.
    n->run(new RepeatForever(
        new Ease(Easing::ExponentialInOut, new Sequence({new MoveBy(0.5, {3, 10}), new MoveBy(0.5, {-3, -10})}))));
    for (int cycle = 1; cycle <= 30; ++cycle) {
        advanceTo(cycle - 0.5);
        EXPECT_NEAR(n->position().y, 210.7f, 1e-3) << "half way through cycle " << cycle;
        advanceTo(cycle);
        ASSERT_EQ(n->position(), Vec2(100.3f, 200.7f)) << "after cycle " << cycle;
    }
}

TEST_F(ActionComposition, ARepeatRunsItsStepsTheGivenNumberOfTimes) {
    Node* n = addNode({0, 0});
    // Three rounds of 0.5 s take 1.5 s, and Hide waits for the whole repeat: still visible at 1.4
    // s, hidden at 1.5 s.
    n->run(new Sequence({new Repeat(new Sequence({new MoveBy(0.5, {10, 0}), count()}), 3), new Hide()}));
    advanceTo(1.0);
    EXPECT_EQ(calls, 2);
    advanceTo(1.4);
    EXPECT_TRUE(n->isVisible());
    advanceTo(1.5);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(n->position(), Vec2(30, 0));
    EXPECT_FALSE(n->isVisible());
    // Further time shows that the finished repeat does not start a fourth round.
    advance(2.0);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionComposition, RepeatedStepsThatTakeNoTimeAllRunInTheFirstFrame) {
    Node* n = addNode();
    // A counted repeat of instant steps is bound to end, so it need not spread its rounds over
    // frames: 4 + 2 = 6 calls in the first one.
    n->run(new Repeat(count(), 4));
    n->run(new Repeat(new Sequence({count(), new Place({1, 1})}), 2));
    frames(1);
    EXPECT_EQ(calls, 6);
    frames(10);
    EXPECT_EQ(calls, 6);
}

TEST_F(ActionComposition, ACallThatOpensAForeverCycleRunsOncePerCycleOnTheBeat) {
    // The first step of each new cycle runs in the frame the last one ended, so the
    // beat stays at exactly one second instead of slipping a frame each time.
    Node* n = addNode();
    std::vector<long long> at;
    // The opening call runs at the first update, frame 1, but the wait also counts the time
    // leading up to that frame, so it ends on frame 30 and not 31.
    n->run(new RepeatForever(new Sequence({new Call([&] { at.push_back(Clock::frame()); }), new Delay(1.0)})));
    advance(3.0);
    EXPECT_EQ(at, (std::vector<long long>{1, 30, 60, 90}));
}

TEST_F(ActionComposition, AForeverCycleThatTakesNoTimeRunsOnceAFrame) {
    Node* n = addNode();
    // An endless repeat of a step that takes no time would never return if it went on within the
    // frame, so it gets one round per frame: 5 frames, 5 calls.
    n->run(new RepeatForever(count()));
    frames(5);
    EXPECT_EQ(calls, 5);
}

TEST_F(ActionComposition, ASequenceOfOnlyInstantStepsRunsWholeInTheFrameItIsGiven) {
    Node* n = addNode();
    // No frame has this number, so a call that never ran cannot pass for one that did.
    int seenInFrame = -1;
    int hook = Director::instance().addHook(FramePhase::Input, [&] {
        if (Clock::frame() != 3) return;
        n->run(new Sequence({new Place({7, 8}), new Hide(), new Call([&] { seenInFrame = static_cast<int>(Clock::frame()); })}));
    });
    frames(3);
    EXPECT_EQ(seenInFrame, 3);
    EXPECT_EQ(n->position(), Vec2(7, 8));
    EXPECT_FALSE(n->isVisible());
    // The hook captures this test's locals by reference and must not outlive them.
    Director::instance().removeHook(hook);
}

TEST_F(ActionComposition, ZeroLengthTimedStepsCompleteAtOnceInsideASequence) {
    Node* n = addNode({0, 0});
    // Progress cannot be worked out as elapsed time over length when the length is 0, so such
    // steps go straight to their end values. They use up no time either: the 0.5 s wait still ends
    // at 0.5 s.
    n->run(new Sequence({new Delay(0.0), new MoveBy(0.0, {5, 0}), new ScaleTo(0.0, 2.0f), new Delay(0.5), count()}));
    frames(1);
    EXPECT_EQ(n->position(), Vec2(5, 0));
    EXPECT_EQ(n->scaleX(), 2.0f);
    EXPECT_EQ(calls, 0);
    advanceTo(0.5);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionComposition, InstantStepsAfterAWaitRunInTheFrameTheWaitEnds) {
    Node* n = addNode({0, 0});
    n->run(new Sequence({new Delay(0.5), new Place({9, 9}), count(), new Sequence({new Hide(), count()})}));
    // One frame before the wait ends. The next frame has to run every instant step, including
    // those in the nested sequence, which gives 2 calls at once.
    advanceTo(0.5 - 1.0 / 30.0);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(n->position(), Vec2(9, 9));
    EXPECT_FALSE(n->isVisible());
}

TEST_F(ActionComposition, AnEasedSequenceSwingingBackAcrossAStepBoundaryTracksItsProgress) {
    // Bounce-in climbs to a quarter and falls back to zero before the real climb:
    // with the first move ending at 0.2 that swings back into it.
    Node* n = addNode({0, 0});
    // The steps add up to 1.0 s, so eased progress reads directly as seconds into the sequence.
    // Progress 0.06 is 0.06 / 0.2 = 0.3 of the first move, hence x 3; progress 0.234375 is
    // 0.034375 / 0.8 of the second, hence y 0.43.
    n->run(new Ease(Easing::BounceIn,
                          new Sequence({new MoveBy(0.2, {10, 0}), count(), new MoveBy(0.8, {0, 10})})));
    // Positions worked out by hand from the bounce-in curve at a few frames: 0.06 of the
    // way at 0.2 s (x 3), the quarter-high hump at 0.5 s (0.234375: past the boundary,
    // y 0.43), back down to 0.008 at 0.633 s (x 0.41), then the real climb (0.319375 at
    // 0.7 s: y 1.49).
    struct At {
        int frame;
        float x, y;
    };
    const At expected[] = {{6, 3.0f, 0.0f}, {15, 10.0f, 0.4296875f}, {19, 0.41322f, 0.0f}, {21, 10.0f, 1.4921875f}};
    int frame = 0;
    for (const At& at : expected) {
        // The table holds frame numbers counted from the start, while frames takes how many more
        // to run.
        frames(at.frame - frame);
        frame = at.frame;
        EXPECT_NEAR(n->position().x, at.x, 1e-3) << "frame " << at.frame;
        EXPECT_NEAR(n->position().y, at.y, 1e-3) << "frame " << at.frame;
    }
    frames(30 - frame);
    EXPECT_EQ(n->position(), Vec2(10, 10));
    EXPECT_EQ(calls, 1) << "a call crossed twice by the swing runs once";
}

TEST_F(ActionComposition, TheCannedPulseWaitsThenAlternatesBetweenItsScales) {
    // forever(bounce-in-out(wait t; scale to s1 in t; wait t; scale to s2 in t)) with t = 0.5.
    Node* n = addNode();
    n->run(new RepeatForever(new Ease(
        Easing::BounceInOut,
        new Sequence({new Delay(0.5), new ScaleTo(0.5, 1.1f), new Delay(0.5), new ScaleTo(0.5, 1.0f)}))));
    // The easing spans the whole 2.0 s, so 0.3 s is 0.15 of the way. The curve is still near zero
    // there, well inside the first wait, and the scale has not moved.
    advanceTo(0.3);
    EXPECT_EQ(n->scaleX(), 1.0f);
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Half of each 2.0 s cycle eases to exactly 0.5, the end of the first scaling. The full
        // cycle is the end of the second.
        advanceTo(cycle * 2.0 + 1.0);
        EXPECT_NEAR(n->scaleX(), 1.1f, 1e-4) << "cycle " << cycle;
        advanceTo(cycle * 2.0 + 2.0);
        EXPECT_EQ(n->scaleX(), 1.0f) << "cycle " << cycle;
    }
}

TEST_F(ActionComposition, AnEndlessActionInsideASequenceIsReplacedByAZeroWait) {
    Node* n = addNode();
    // Taken after the node is made, so only the actions created below can change the count.
    int64_t before = Object::liveCount();
    // An endless first step would keep the count from ever running. With a zero wait in its place,
    // the count runs in the first frame.
    n->run(new Sequence({new RepeatForever(new Delay(1.0)), count()}));
    frames(1);
    EXPECT_EQ(calls, 1);
    // Objects waiting in the autorelease pool would still be counted as live, so the pool is
    // emptied first.
    AutoreleasePool::current().drain();
    EXPECT_EQ(Object::liveCount(), before) << "the replacement wait and the endless action are released";
}
