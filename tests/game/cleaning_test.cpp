// Level 2, played in the process: every phase opens at its time after the step before,
// and the level's edge cases (the dirt's count across lifts, strokes beside the dirt,
// tools out of turn, a tool dropped outside the box, the broom's return, a second
// finger, the tick and the grid, the gate during a cover's flight).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/Settings.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "game/support/game_fixture.h"
#include "game/support/level_test.h"
#include "game/support/level_touch.h"
#include "levels/cleaning/GamePlaySceneCleaning.h"

using namespace loom;
using namespace loom::testing;

namespace {
// These paths are relative to the level's own tree and serve both as touch targets and as
// arguments to nodeAtPath, so a node renamed or moved in the layout breaks the tests that use it
// here.
const char* const kBroom = "broom";
const char* const kDirt = "dirt";
const char* const kMeasuring = "mBtn";
const char* const kBook = "book";
const char* const kCardMachine = "pay";
const char* const kBox = "touchLoc";
const char* const kScrew = "machineR/screw";
const char* const kTick = "btns/tickBtn";

// The numbers start at 0. Button 0 brings the tools, 1 the sewing machine and 2 the table cover;
// tools run from 0 to 3, and cell n picks the image table_n.png.
std::string button(int n) { return "btns/btn_" + std::to_string(n); }
std::string tool(int n) { return "toolBox/item_" + std::to_string(n); }
std::string cell(int n) { return "btns/item_" + std::to_string(n); }

// The phase helpers below form a chain: each plays the whole level up to its phase by calling the
// one before it. A test therefore calls one of them, once, on a fresh level. Each wait is a little
// longer than the opening time checked in the first test, for example 6.7 s against 6.66 s.
class CleaningLevel : public LevelTest<GamePlaySceneCleaning> {
protected:
    // Broom strokes over the dirt, alternating 4 points left and right of its centre.
    double sweeps(int n) { return strokes(kDirt, n); }
    // Drags tool n into the box; returns the time it was placed.
    double putAway(int n) {
        // The press hides the tool and starts the drag, and the move into the box is what places
        // it. The time is read before the lift because the next phase counts from the placing.
        press(tool(n));
        touch(1, centreOf(kBox));
        double placed = now();
        lift(kBox);
        return placed;
    }

    // --- the level up to each phase ----------------------------------------------------
    void broomReady() { runUntil(entered_ + 6.7); }
    // It takes exactly 246 strokes to clean the floor; with one fewer the measuring would not open
    // and every later helper would stall. The wait of 5.6 s covers the 5.53 s before the first
    // measuring.
    void floorSwept() {
        broomReady();
        press(kBroom);
        sweeps(246);
        lift(kDirt);
        advance(5.6);
    }
    void secondMeasureReady() {
        floorSwept();
        tapAt(kMeasuring);
        advance(6.1);
    }
    // The second measure has a far longer wait than the first: the book opens 12.49 s after it,
    // against 6.0 s between the two measures.
    void bookReady() {
        secondMeasureReady();
        tapAt(kMeasuring);
        advance(12.6);
    }
    void paymentReady() {
        bookReady();
        for (int n = 0; n < 3; ++n) {
            tapAt(kBook);
            advance(0.7);
        }
        // The loop has already waited 0.7 s after the third tap, so this makes 4.7 s in all, just
        // past the 4.666 s the card machine needs.
        advance(4.0);
    }
    void toolsButtonReady() {
        paymentReady();
        for (int n = 0; n < 3; ++n) {
            tapAt(kCardMachine);
            advance(0.4);
        }
        // With the 0.4 s spent in the loop after the last card click this gives 3.3 s, past the
        // 3.166 s at which the tools' button opens.
        advance(2.9);
    }
    void toolsIn() {
        toolsButtonReady();
        tapAt(button(0));
        advance(1.0);
    }
    // All four tools must be in the box before button 1 becomes active, 2.0 s after the last of
    // them; the screw then takes another 1.0 s after that button.
    void screwReady() {
        toolsIn();
        for (int n = 0; n < 4; ++n) putAway(n);
        advance(2.1);
        tapAt(button(1));
        advance(1.1);
    }
    void gridReady() {
        screwReady();
        tapAt(kScrew);
        advance(4.6);
        tapAt(button(2));
        advance(0.7);
    }

    // Counts the animations traced since the level began, so a test that cares about one step
    // takes the count before it and compares. The closing quote is part of the search, which keeps
    // "click_1" from matching a longer name such as "click_10".
    int timesAnimated(const std::string& file, const std::string& name) {
        int n = 0;
        for (const std::string& a : trace.of("anim")) {
            if (a.find("\"file\":\"" + file + "\"") != std::string::npos &&
                a.find("\"name\":\"" + name + "\"") != std::string::npos) {
                ++n;
            }
        }
        return n;
    }
    // Adds up the three placing sounds, so a test can count placed tools without knowing which of
    // the files was played.
    int placingSounds() {
        return timesPlayed(audio(), "placed_0.mp3") + timesPlayed(audio(), "placed_1.mp3") +
               timesPlayed(audio(), "placed_2.mp3");
    }

    // Gives an empty string while the table has no texture, so a failed comparison prints a
    // message instead of reading through a null pointer.
    std::string tableImage() {
        Texture* texture = level().table()->texture();
        return texture ? texture->source() : "";
    }

};

}  // namespace

// --- the phases ------------------------------------------------------------------------

TEST_F(CleaningLevel, EveryPhaseOpensAtItsTimeAfterTheStepBefore) {
    // Each delay below is measured from the time the step before it returned, so a shift in one
    // phase shows up at that phase and does not add to the later ones. Only the broom counts from
    // the level's entry.
    GamePlaySceneCleaning& l = level();
    expectOpens(entered_, 6.66, [&] { return l.broomReady() && l.buttonsIn(); }, "the broom");

    press(kBroom);
    // The time kept is that of the last stroke, not of the lift that follows: the clean floor
    // starts the next wait while the finger is still down.
    double t = sweeps(246);
    lift(kDirt);
    expectOpens(t, 5.53, [&] { return l.measureReady(0); }, "the first measuring");

    t = tapAt(kMeasuring);
    expectOpens(t, 6.0, [&] { return l.measureReady(1); }, "the second measuring");

    t = tapAt(kMeasuring);
    expectOpens(t, 12.49, [&] { return l.bookReady(0); }, "the book");

    t = tapAt(kBook);
    expectOpens(t, 0.66, [&] { return l.bookReady(1); }, "the book's second page");
    t = tapAt(kBook);
    expectOpens(t, 0.66, [&] { return l.bookReady(2); }, "the book's third page");
    t = tapAt(kBook);
    expectOpens(t, 4.666, [&] { return l.payReady(0); }, "the card machine");

    t = tapAt(kCardMachine);
    expectOpens(t, 0.33, [&] { return l.payReady(1); }, "the second card click");
    t = tapAt(kCardMachine);
    expectOpens(t, 0.33, [&] { return l.payReady(2); }, "the third card click");
    t = tapAt(kCardMachine);
    expectOpens(t, 3.166, [&] { return l.stepActive(0); }, "the tools' button");

    tapAt(button(0));
    EXPECT_TRUE(l.toolsReady());
    advance(1.0);
    // The tools go in out of order, 2, 0, 3, 1, to show that the box closes on the count of placed
    // tools and not on a particular last one.
    putAway(2);
    putAway(0);
    putAway(3);
    t = putAway(1);
    EXPECT_FALSE(l.toolsReady()) << "the fourth tool closes the tool box";
    expectOpens(t, 2.0, [&] { return l.stepActive(1); }, "the sewing machine's button");

    t = tapAt(button(1));
    expectOpens(t, 1.0, [&] { return l.machineReady(); }, "the screw");

    t = tapAt(kScrew);
    expectOpens(t, 4.5, [&] { return l.stepActive(2); }, "the table cover's button");

    t = tapAt(button(2));
    expectOpens(t, 0.66, [&] { return l.gridActive(); }, "the cover grid");

    tapAt(cell(3));
    // A pick closes the touch gate for 1.2 s, 0.7 s of flight and 0.5 s after the landing. A tick
    // tapped sooner would be ignored.
    advance(1.3);
    t = tapAt(kTick);
    expectOpens(t, 1.66, [&] { return l.levelUpPanel() != nullptr; }, "the level-end panel");
}

// --- sweeping ----------------------------------------------------------------------------

TEST_F(CleaningLevel, TheTwoHundredFortySixthStrokeCleansTheFloorAcrossALift) {
    broomReady();
    press(kBroom);
    sweeps(100);
    lift(kDirt);
    advance(0.5);
    // Each stroke takes one from the opacity, so 100 strokes leave 255 - 100 = 155.
    EXPECT_EQ(level().dirt()->opacity(), 155) << "the dirt keeps what was swept";
    EXPECT_NEAR(level().broom()->position().x, 100.0f, 1e-3f);
    EXPECT_NEAR(level().broom()->position().y, 280.0f, 1e-3f) << "the broom is back at rest";

    press(kBroom);
    // Strokes beside the dirt count for nothing.
    for (int i = 0; i < 10; ++i) touch(1, Vec2{600.0f, 700.0f + static_cast<float>(i)});
    // With the 100 strokes before the lift this makes 245, and 255 - 245 = 10. The ten strokes
    // beside the dirt would have shown here as a lower opacity.
    sweeps(145);
    EXPECT_EQ(level().dirt()->opacity(), 10) << "245 strokes leave the floor not yet clean";
    EXPECT_FALSE(level().measureReady(0));
    EXPECT_TRUE(level().isSweeping());
    sweeps(1);
    // The last stroke clears the dirt completely, so the opacity drops from 10 to 0 and not to 9.
    // It also ends the sweep by itself, before the finger is lifted.
    EXPECT_EQ(level().dirt()->opacity(), 0) << "the 246th stroke cleans it";
    EXPECT_FALSE(level().isSweeping());
    EXPECT_FALSE(level().broomReady());
    lift(kDirt);
    advance(0.3);
    EXPECT_NEAR(level().broom()->position().x, -200.0f, 1e-3f) << "the broom leaves the shop";
}

TEST_F(CleaningLevel, ACancelledSweepBehavesAsALiftAndARegrabStopsTheReturn) {
    broomReady();
    press(kBroom);
    sweeps(20);
    // The first argument of touch is the phase: 0 down, 1 move, 2 up and 3 cancelled. Twenty
    // strokes were made by now, hence the opacity of 235 below.
    touch(3, centreOf(kDirt));
    EXPECT_FALSE(level().isSweeping());
    EXPECT_EQ(level().dirt()->opacity(), 235);
    // Grabbed again on its way back, the broom stays in the hand and its hint waits.
    frames(2);
    int readyBefore = timesAnimated("cleaning.csb", "entered_0");
    touch(0, level().broom()->position());
    EXPECT_TRUE(level().isSweeping());
    // Half a second is enough for a broom left alone to get back to rest, so a return that was not
    // stopped would have played its hint by now.
    advance(0.5);
    EXPECT_EQ(timesAnimated("cleaning.csb", "entered_0"), readyBefore) << "the cancelled return played its hint";
}

// --- tools ---------------------------------------------------------------------------------

TEST_F(CleaningLevel, AToolDroppedOutsideTheBoxFliesBackAndCanBeDraggedAgain) {
    toolsIn();
    // The place is read before the drag begins, as the later touch is aimed at the spot where the
    // tool must have returned.
    Vec2 home = centreOf(tool(1));
    press(tool(1));
    EXPECT_TRUE(level().toolDragging(1));
    EXPECT_FALSE(nodeAtPath(tool(1))->isVisible());
    touch(1, Vec2{600.0f, 150.0f});
    touch(2, Vec2{600.0f, 150.0f});
    EXPECT_FALSE(level().toolDragging(1));
    EXPECT_TRUE(level().toolLoose(1));
    advance(0.3);
    EXPECT_TRUE(nodeAtPath(tool(1))->isVisible()) << "the tool is back in its place";
    EXPECT_EQ(placingSounds(), 0);

    // A tool is put away on a move inside the box, never on a lift there.
    touch(0, home);
    // The finger goes from down to up with no move between, so the box is reached by the lift
    // alone and the tool must stay loose.
    touch(2, centreOf(kBox));
    EXPECT_TRUE(level().toolLoose(1));
    advance(0.3);
    putAway(1);
    EXPECT_FALSE(level().toolLoose(1));
    // The scale of 0 leaves no area to hit, which is what keeps a placed tool out of later drags.
    EXPECT_EQ(nodeAtPath(tool(1))->scale(), 0.0f) << "a placed tool cannot be hit again";
    EXPECT_EQ(placingSounds(), 1);
}

TEST_F(CleaningLevel, ASecondFingerCannotTakeASecondTool) {
    toolsIn();
    touch(0, centreOf(tool(0)));
    Vec2 second = centreOf(tool(2));
    // The second finger comes down with its own id.
    EventDispatcher::instance().queueTouch(TouchPhase::Down, second, 1);
    // A queued touch is handed out in the next frame, so the claim can be read only after this
    // one.
    frames(1);
    EXPECT_FALSE(lastTouchClaimed());
    EXPECT_FALSE(level().toolDragging(2));
    EXPECT_TRUE(nodeAtPath(tool(2))->isVisible());
    // The first finger lets go outside the box, so tool 0 flies back. Had the second finger taken
    // over the drag, one of the two tools would have stayed hidden.
    touch(2, Vec2{600.0f, 150.0f});
    advance(0.3);
    EXPECT_TRUE(nodeAtPath(tool(0))->isVisible()) << "no tool is left hidden";
}

// --- touches that do nothing --------------------------------------------------------------

// Touches that do nothing, one case a fresh level: the moment, the point, and what must
// not happen.
class CleaningIdle : public CleaningLevel, public ::testing::WithParamInterface<int> {};

TEST_P(CleaningIdle, DoesNothing) {
    GamePlaySceneCleaning& l = level();
    switch (GetParam()) {
        case 0:  // the broom before it is ready
            // This stops 0.16 s short of the 6.66 s at which the broom opens.
            runUntil(entered_ + 6.5);
            tapAt(kBroom);
            EXPECT_FALSE(l.isSweeping()) << "the broom before R+6.66";
            break;
        case 1:  // a loose tool before the tools' button
            toolsButtonReady();
            press(tool(0));
            EXPECT_FALSE(l.toolDragging(0)) << "a tool before button 0";
            // The move into the box would place a held tool, so this shows that the refused press
            // left nothing in the hand.
            touch(1, centreOf(kBox));
            EXPECT_TRUE(l.toolLoose(0));
            break;
        case 2: {  // the measuring button again within 6 s
            floorSwept();
            tapAt(kMeasuring);
            advance(5.5);
            int clicks = timesAnimated("cleaning.csb", "click_1");
            tapAt(kMeasuring);
            EXPECT_EQ(timesAnimated("cleaning.csb", "click_1"), clicks) << "mBtn within 6 s of the first measure";
            break;
        }
        case 3: {  // a placed tool
            toolsIn();
            Vec2 at = centreOf(tool(0));
            putAway(0);
            touch(0, at);
            EXPECT_FALSE(l.toolDragging(0)) << "a placed tool";
            break;
        }
        case 4: {  // the tick before the first pick
            gridReady();
            tapAt(kTick);
            // The panel comes 1.66 s after a tick that counts, so 2 s is long enough to see that
            // this one started nothing.
            advance(2.0);
            EXPECT_EQ(l.levelUpPanel(), nullptr) << "the tick before the first pick";
            EXPECT_TRUE(l.gridActive());
            break;
        }
        case 5: {  // a cell after the tick
            gridReady();
            tapAt(cell(0));
            advance(1.3);
            tapAt(kTick);
            EXPECT_FALSE(l.gridActive());
            int picks = timesPlayed(audio(), "applyItem.mp3");
            tapAt(cell(4));
            EXPECT_EQ(timesPlayed(audio(), "applyItem.mp3"), picks) << "a cell after the tick";
            break;
        }
        case 6: {  // any touch within 1.2 s of a pick
            gridReady();
            tapAt(cell(1));
            EXPECT_FALSE(settings::touchState.get()) << "the gate closes at the pick";
            // Still inside the closed time of 1.2 s. The 0.2 s further down carries the case to
            // about 1.3 s, where the gate must be open again.
            advance(1.1);
            int picks = timesPlayed(audio(), "applyItem.mp3");
            press(cell(2));
            EXPECT_FALSE(lastTouchClaimed()) << "a touch within 1.2 s of a pick";
            EXPECT_EQ(timesPlayed(audio(), "applyItem.mp3"), picks);
            lift(cell(2));
            advance(0.2);
            EXPECT_TRUE(settings::touchState.get()) << "the gate opens 0.5 s after the landing";
            break;
        }
    }
}

// The end of Range is exclusive, so this runs cases 0 to 6. A new case in the switch runs only
// once the 7 is raised as well.
INSTANTIATE_TEST_SUITE_P(Cases, CleaningIdle, ::testing::Range(0, 7));

// --- the cover and the level end -----------------------------------------------------------

TEST_F(CleaningLevel, ACoverLandsOnTheTableAndEachPickReplacesIt) {
    gridReady();
    int gridOuts = timesAnimated("cleaning.csb", "gridOut");
    double picked = tapAt(cell(2));
    EXPECT_EQ(timesAnimated("cleaning.csb", "gridOut"), gridOuts + 1) << "the root's gridOut at the pick";
    EXPECT_FALSE(level().table()->isVisible());
    // The cover flies for 0.7 s; the extra frame lets the landing itself be carried out before the
    // table is checked.
    runUntil(picked + 0.7 + kFrame);
    EXPECT_EQ(timesAnimated("cleaning.csb", "gridOut"), gridOuts + 2) << "and again at the landing";
    EXPECT_TRUE(level().table()->isVisible());
    EXPECT_TRUE(endsWith(tableImage(), "cleaning/table_2.png")) << tableImage();
    advance(0.6);
    tapAt(cell(4));
    advance(1.3);
    EXPECT_TRUE(endsWith(tableImage(), "cleaning/table_4.png")) << tableImage();
}

TEST_F(CleaningLevel, TheTickEndsTheLevelWithTheNumberTwoAndNextStartsLevelThree) {
    gridReady();
    tapAt(cell(0));
    advance(1.3);
    double t = tapAt(kTick);
    EXPECT_EQ(level().tick()->scale(), 0.0f);
    runUntil(t + 0.66 + kFrame);
    // This count covers the whole level and not just the time since the tick, so a change to an
    // earlier phase that plays outGoing changes it too.
    EXPECT_EQ(timesAnimated("cleaningBtn.csb", "outGoing"), 3) << "the strip leaves 0.66 s after the tick";
    runUntil(t + 1.66 + kFrame);
    ASSERT_NE(level().levelUpPanel(), nullptr);
    advance(2.4);
    // The panel's next starts level 3 and records the level after it.
    tap(centreOf("next_btn"));
    EXPECT_EQ(settings::cLevel.get(), 3);
    advance(0.6);
    EXPECT_TRUE(trace.of("scene").back().find("GamePlaySceneStitching") != std::string::npos);
}

// The frame's own button stores 2, while the level-end panel's next stores 3, yet both lead to the
// same scene.
TEST_F(CleaningLevel, TheFramesNextButtonStoresTwoAndStartsLevelThree) {
    // The broom opens only at 6.66 s, so this shows that the button works before the first phase.
    runUntil(entered_ + 3.1);
    touch(0, level().nextButton()->position());
    EXPECT_EQ(settings::cLevel.get(), 2);
    advance(0.6);
    bool started = false;
    // Searches every scene line traced, where the test above looks only at the last one.
    for (const std::string& s : trace.of("scene")) started |= s.find("GamePlaySceneStitching") != std::string::npos;
    EXPECT_TRUE(started);
}
