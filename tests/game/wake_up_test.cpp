// Level 1, played in the process: every phase opens at its time after the step before,
// and the level's edge cases (a busy girl, the clock out of turn, food that must reach
// her, the tick before any outfit, a cancelled drag).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/Settings.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "game/support/game_fixture.h"
#include "game/support/level_test.h"
#include "game/support/level_touch.h"
#include "levels/wake-up/GamePlaySceneWakeUp.h"

using namespace loom;
using namespace loom::testing;

namespace {
const char* const kClock = "bg/clock";
const char* const kFace = "touchLoc";
const char* const kTick = "bg/cabnet/tickBtn";
const char* const kPhone = "mobile";

std::string button(int n) { return "btns/btn_" + std::to_string(n); }

// Each phase helper first runs the one before it, so a test calls just the one it needs, once,
// from a fresh level. The waits at their ends reach or slightly pass the opening times that the
// timing test checks, such as 4.9 s for a breakfast that opens after 4.86 s.
class WakeUpLevel : public LevelTest<GamePlaySceneWakeUp> {
protected:
    // Strokes with the brush in hand, alternating 4 points left and right of her face.
    using LevelTest::strokes;
    // Without the using-declaration above, this overload would hide the inherited one that takes a
    // path.
    double strokes(int n) { return strokes(kFace, n); }

    // --- the level up to each phase --------------------------------------------------------
    void ringing() { runUntil(entered_ + 4.0); }
    void brushingStarts() {
        ringing();
        tapAt(kClock);
        advance(1.5);
    }
    void brushReady() {
        brushingStarts();
        tapAt(button(0));
        advance(2.0);
    }
    void teethBrushed() {
        brushReady();
        press(button(1));
        // The 96th stroke finishes the brushing while the finger is still down; the lift after it
        // only ends the touch.
        strokes(96);
        lift(kFace);
        advance(2.2);
    }
    void breakfastReady() {
        teethBrushed();
        tapAt(button(2));
        advance(4.9);
    }
    // Drags item n straight onto her face; returns the time it was eaten.
    double feed(int n) {
        press(button(n));
        touch(1, centreOf(kFace));
        // Read before the lift, because the move onto her face is what gets the item eaten and the
        // lift takes a further frame.
        double eaten = now();
        lift(kFace);
        return eaten;
    }
    void wardrobeReady() {
        breakfastReady();
        for (int n : {3, 4, 5}) {
            feed(n);
            // The level ignores touches for two seconds after an item is eaten, so a shorter wait
            // would lose the next press.
            advance(2.0);
        }
        // Together with the last 2.0 s this makes 3.7 s, just past the 3.66 s the wardrobe needs
        // after the last item.
        advance(1.7);
    }
    void phoneReady() {
        wardrobeReady();
        // The tick cannot be hit until an outfit has been changed, so the face comes first; 0.3 s
        // then outlasts the tick's 0.2 s pop-in.
        tapAt(kFace);
        advance(0.3);
        tapAt(kTick);
        advance(2.7);
    }

    // Whether an effect of that name is still sounding (playing or paused).
    bool sounding(const std::string& name) {
        for (const std::string& s : audio().soundingEffects()) {
            if (s == name) return true;
        }
        return false;
    }

};

}  // namespace

// --- the phases ------------------------------------------------------------------------
TEST_F(WakeUpLevel, TappingTheClockSilencesTheAlarmsLoop) {
    ringing();
    advance(0.1);
    ASSERT_TRUE(sounding("alarm-clock.mp3")) << "the alarm should be ringing";
    tapAt(kClock);
    EXPECT_FALSE(sounding("alarm-clock.mp3")) << "the alarm rings on after the tap";
    // Looks again later, so that an alarm which started up once more after the tap would be
    // caught.
    advance(2.0);
    EXPECT_FALSE(sounding("alarm-clock.mp3"));
}

TEST_F(WakeUpLevel, EveryPhaseOpensAtItsTimeAfterTheStepBefore) {
    GamePlaySceneWakeUp& l = level();
    expectOpens(entered_, 4.0, [&] { return l.alarmReady(); }, "the alarm");

    // tapAt gives the time of the touch-down, not of the lift, and the delay is measured from
    // there. Taking a new t at each step keeps frame rounding from adding up over the level.
    double t = tapAt(kClock);
    expectOpens(t, 1.5, [&] { return l.isActive(0); }, "button 0");
    EXPECT_TRUE(l.buttonsIn());

    t = tapAt(button(0));
    expectOpens(t, 2.0, [&] { return l.isActive(1); }, "the brush");

    press(button(1));
    // The delay runs from the last stroke, which ends the brushing, and not from the lift that
    // follows.
    t = strokes(96);
    lift(kFace);
    expectOpens(t, 2.2, [&] { return l.isActive(2); }, "the glass");

    t = tapAt(button(2));
    // 4.86 s is not a whole number of frames. At 30 frames a second the wait for 4.827 s ends at
    // frame 145, 4.833 s, where breakfast must still be closed; two frames later, at 4.9 s, it
    // must be open.
    expectOpens(t, 4.86, [&] { return l.isActive(3) && l.isActive(4) && l.isActive(5); }, "breakfast");

    feed(4);
    advance(2.0);
    feed(5);
    advance(2.0);
    // The wardrobe's delay starts with the third item, whichever that is, so only this feed's time
    // is kept.
    t = feed(3);
    expectOpens(t, 3.66, [&] { return l.wardrobeReady(); }, "the wardrobe");

    tapAt(kFace);
    advance(0.3);
    t = tapAt(kTick);
    expectOpens(t, 2.66, [&] { return l.phoneReady(0); }, "the phone");

    t = tapAt(kPhone);
    expectOpens(t, 1.0, [&] { return l.phoneReady(1); }, "the second call");

    t = tapAt(kPhone);
    expectOpens(t, 6.0, [&] { return l.levelUpPanel() != nullptr; }, "the level-end panel");
}

TEST_F(WakeUpLevel, TheNinetySixthStrokeOverHerFaceFinishesTheBrushingAcrossLiftsAndMissedStrokes) {
    brushReady();
    press(button(1));
    strokes(50);
    lift(kFace);
    advance(0.3);
    EXPECT_NEAR(level().foam()->scale(), 0.5f, 1e-4f) << "the foam stays when the finger lifts";

    press(button(1));
    // Strokes beside her face count for nothing.
    for (int i = 0; i < 10; ++i) touch(1, Vec2{600.0f, 300.0f + static_cast<float>(i)});
    // 50 and 45 make 95, one stroke short of the end, so the drag must still be on and the closing
    // sound unplayed. Had the ten misses counted, the brushing would be over by now.
    strokes(45);
    EXPECT_TRUE(level().isDragging(1));
    EXPECT_LT(level().foam()->scale(), 0.95f);
    EXPECT_EQ(timesPlayed(audio(), "treatment_board.mp3"), 0);

    EXPECT_TRUE(sounding("teeth-brushC.mp3")) << "the brushing loop plays while she brushes";
    strokes(1);
    EXPECT_FALSE(level().isDragging(1));
    EXPECT_FALSE(level().isActive(1));
    EXPECT_FALSE(sounding("teeth-brushC.mp3")) << "the brushing loop plays on after the brushing is done";
    // An exact comparison, though the foam was below 0.95 one stroke earlier: finishing brings it
    // to full size rather than adding one more small step.
    EXPECT_EQ(level().foam()->scale(), 1.0f);
    EXPECT_EQ(timesPlayed(audio(), "treatment_board.mp3"), 1);
}

TEST_F(WakeUpLevel, BreakfastCanBeEatenInAnyOrderAndEachEatenButtonStaysHidden) {
    breakfastReady();
    const struct {
        int button;
        const char* animation;
        const char* sound;
    } order[] = {{5, "eat_2", "eat_1.mp3"}, {3, "eat_0", "eat_1.mp3"}, {4, "eat_1", "drink.mp3"}};
    for (const auto& item : order) {
        // Two of the items share eat_1.mp3, so the count is compared with its value just before
        // the feed and not with a fixed number.
        int before = timesPlayed(audio(), item.sound);
        feed(item.button);
        EXPECT_TRUE(animPlayed(item.animation)) << item.animation;
        EXPECT_EQ(timesPlayed(audio(), item.sound), before + 1);
        advance(2.0);
        EXPECT_FALSE(nodeAtPath(button(item.button))->isVisible());
        EXPECT_FALSE(level().isActive(item.button));
    }
    // Played once for the whole meal, not once for each item.
    EXPECT_EQ(timesPlayed(audio(), "delicious.mp3"), 1);
    advance(1.7);
    EXPECT_TRUE(level().wardrobeReady());
}

TEST_F(WakeUpLevel, OutfitsCycleOneTwoThreeZeroAndShowTheirOwnPictures) {
    wardrobeReady();
    auto* upper = dynamic_cast<Sprite*>(nodeAtPath("mainGirl/center/uBody/dressB/dR"));
    auto* lower = dynamic_cast<Sprite*>(nodeAtPath("mainGirl/center/dBody/dR"));
    ASSERT_TRUE(upper && lower);
    // The outfit sprite stays hidden until the first change; until then she wears the separate
    // dress nodes checked at the end.
    EXPECT_FALSE(upper->isVisible());
    // The fifth tap brings back outfit 1, which shows that the cycle wraps round after 0.
    for (int expected : {1, 2, 3, 0, 1}) {
        tapAt(kFace);
        EXPECT_EQ(level().outfit(), expected);
        ASSERT_NE(upper->texture(), nullptr);
        EXPECT_TRUE(endsWith(upper->texture()->source(), "wakeUp/dress/up_" + std::to_string(expected) + ".png"));
        EXPECT_TRUE(endsWith(lower->texture()->source(), "wakeUp/dress/down_" + std::to_string(expected) + ".png"));
    }
    EXPECT_TRUE(upper->isVisible());
    EXPECT_FALSE(nodeAtPath("mainGirl/center/uBody/dressB/dress")->isVisible());
    EXPECT_FALSE(nodeAtPath("mainGirl/center/dBody/dressD")->isVisible());
}

TEST_F(WakeUpLevel, ThePhonesSecondTapWorksOnlyASecondAfterTheFirst) {
    phoneReady();
    tapAt(kPhone);
    advance(0.5);
    tapAt(kPhone);
    EXPECT_FALSE(animPlayed("click_1"));
    // The refused tap must not restart the wait: the third tap comes a little over 1 s after the
    // first, but only about half a second after the second.
    advance(0.5);
    tapAt(kPhone);
    EXPECT_TRUE(animPlayed("click_1"));
    EXPECT_FALSE(level().phoneReady(1));
}

// --- edge cases -------------------------------------------------------------------------

TEST_F(WakeUpLevel, ATouchWhileAnEatenItemsTwoSecondsRunDoesNothingNotEvenTheClickBurst) {
    breakfastReady();
    feed(4);
    ASSERT_TRUE(level().isBusy());
    // With the frame of the lift this is about 1.93 s after the bite, so the press below still
    // falls inside the two seconds.
    advance(1.9);
    // The last touch left the burst somewhere other than button 3, so a burst shown for the
    // ignored press would be seen as a change of position.
    Vec2 burstWas = clickBurst()->position();
    int before = effects();

    press(button(3));
    EXPECT_FALSE(lastTouchClaimed());
    EXPECT_FALSE(level().isDragging(3));
    EXPECT_EQ(effects(), before);
    EXPECT_EQ(clickBurst()->position(), burstWas);
    lift(button(3));

    // The press and the lift used two more frames, so this short wait carries the clock past two
    // seconds.
    advance(0.1);
    EXPECT_FALSE(level().isBusy());
    press(button(3));
    EXPECT_TRUE(level().isDragging(3));
    EXPECT_EQ(clickBurst()->position(), centreOf(button(3)));
}

// The gate opens at 3 s and the alarm rings at 4 s: a tap at 3.5 s, or a second tap,
// finds the clock asleep.
class WakeUpClock : public WakeUpLevel, public ::testing::WithParamInterface<bool> {};

TEST_P(WakeUpClock, OutOfTurnOnlyShowsTheClickBurst) {
    bool secondTime = GetParam();
    if (secondTime) {
        ringing();
        tapAt(kClock);
        // Well before the buttons open at 1.5 s after the first tap, so nothing else is due to
        // happen during the second.
        advance(0.5);
    } else {
        runUntil(entered_ + 3.5);
    }
    // Sounds, animations and the button strip are noted beforehand because the two cases arrive
    // here with different histories. The burst's position at the end proves that the tap did reach
    // the clock.
    int before = effects();
    size_t anims = trace.of("anim").size();
    bool strip = level().buttonsIn();
    tapAt(kClock);
    EXPECT_EQ(effects(), before);
    EXPECT_EQ(trace.of("anim").size(), anims);
    EXPECT_EQ(level().buttonsIn(), strip);
    EXPECT_EQ(clickBurst()->position(), centreOf(kClock));
}

INSTANTIATE_TEST_SUITE_P(BeforeAndAgain, WakeUpClock, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "SecondTap" : "BeforeItRings"; });

struct FoodCase {
    // In points; a negative distance puts the finger to the right of the box's left edge.
    float leftOfHer;  // the finger's distance left of her box
    bool eaten;
};

class WakeUpFood : public WakeUpLevel, public ::testing::WithParamInterface<FoodCase> {};

// The egg is 100 points wide: up to 50 points out, its box still reaches her.
TEST_P(WakeUpFood, IsEatenOnlyWhenTheDraggedItemsBoxReachesHer) {
    breakfastReady();
    Node* face = nodeAtPath(kFace);
    // A bounding box is given in the parent's coordinates, so the parent's transform takes it to
    // the world, where touches are aimed.
    Rect box = face->parent()->nodeToWorld().applyRect(face->boundingBox());
    // With the egg reaching 50 points to each side of the finger, 40 points out overlaps her box
    // by 10, and 60 points out leaves a gap of 10.
    Vec2 at{box.origin.x - GetParam().leftOfHer, box.center().y};
    press(button(3));
    touch(1, at);
    // Checked with the finger still down: being eaten ends the drag and switches the button off
    // without waiting for a lift.
    EXPECT_EQ(!level().isDragging(3) && !level().isActive(3), GetParam().eaten);
    EXPECT_EQ(animPlayed("eat_0"), GetParam().eaten);
}

INSTANTIATE_TEST_SUITE_P(Distances, WakeUpFood,
                         ::testing::Values(FoodCase{40.0f, true}, FoodCase{60.0f, false}, FoodCase{-20.0f, true}),
                         [](const ::testing::TestParamInfo<FoodCase>& p) {
                             // Test names may not contain a minus sign, so 100 is added to the
                             // distance: -20 gives EatenAt80 and 60 gives MissedAt160.
                             return (p.param.eaten ? std::string("Eaten") : std::string("Missed")) + "At" +
                                    std::to_string(static_cast<int>(p.param.leftOfHer + 100.0f));
                         });

TEST_F(WakeUpLevel, TheTickCannotBeHitBeforeTheFirstOutfitChangeNorComeBackAfterIt) {
    wardrobeReady();
    // Too early: neither the sound nor the end of the wardrobe phase may follow.
    tapAt(kTick);
    EXPECT_EQ(timesPlayed(audio(), "when-wear-dress.mp3"), 0);
    EXPECT_TRUE(level().wardrobeReady());

    tapAt(kFace);
    // Tapped during its 0.2 s pop-in, it stays gone.
    tapAt(kTick);
    EXPECT_EQ(timesPlayed(audio(), "when-wear-dress.mp3"), 1);
    EXPECT_FALSE(level().wardrobeReady());
    // Longer than the pop-in, so an animation still running after the tap would have had time to
    // bring the tick back to full size.
    advance(0.5);
    EXPECT_EQ(nodeAtPath(kTick)->scale(), 0.0f);
}

TEST_F(WakeUpLevel, AnInactiveButtonIgnoresTouches) {
    brushingStarts();
    // At this point neither the brush nor the glass has opened; the first is tried with a press
    // that would start a drag, the second with a whole tap.
    press(button(1));
    EXPECT_FALSE(level().isDragging(1));
    lift(button(1));
    tapAt(button(2));
    EXPECT_EQ(timesPlayed(audio(), "pick.mp3"), 1);  // the clock's only
}

class WakeUpLift : public WakeUpLevel, public ::testing::WithParamInterface<int> {};

TEST_P(WakeUpLift, SendsTheBrushBackInAFifthOfASecondAndKeepsTheFoam) {
    brushReady();
    press(button(1));
    strokes(10);
    // Both counts are taken just before the release, since the level may have played the same
    // sound and animation earlier.
    int whooshes = timesPlayed(audio(), "whooshOut.mp3");
    int breathing = timesAnimated("breathing");
    ASSERT_TRUE(sounding("teeth-brushC.mp3"));
    // The parameter is the touch phase itself, 2 for up and 3 for cancel, and both must have the
    // same effect.
    touch(GetParam(), centreOf(kFace));

    EXPECT_FALSE(level().isDragging(1));
    EXPECT_FALSE(sounding("teeth-brushC.mp3")) << "the brushing loop plays on after the brush is let go";
    EXPECT_EQ(timesPlayed(audio(), "whooshOut.mp3"), whooshes + 1);
    EXPECT_EQ(timesAnimated("breathing"), breathing + 1);
    Node* brush = nodeAtPath(button(1));
    EXPECT_FALSE(brush->isVisible());
    advance(0.2);
    EXPECT_TRUE(brush->isVisible());
    EXPECT_FALSE(level().dragProxy()->isVisible());
    EXPECT_EQ(level().dragProxy()->position(), brush->position());
    EXPECT_NEAR(level().foam()->scale(), 0.1f, 1e-4f);

    // The next drag goes on from there.
    press(button(1));
    // 10 strokes before the release and 86 now make the 96 that finish the brushing, so none was
    // lost.
    strokes(86);
    EXPECT_EQ(level().foam()->scale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(UpAndCancel, WakeUpLift, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 2 ? "Lifted" : "Cancelled"; });
