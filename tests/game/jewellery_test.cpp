// Level 5, played in the process: the crown's tools arm one another at their times, the
// picker's colour pick, bands, pages and done steps, the bracelet's stones and lock,
// the tick, and the touches that must do nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/Settings.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/support/game_fixture.h"
#include "game/support/level_test.h"
#include "game/support/level_touch.h"
#include "levels/frame/ItemGrid.h"
#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"

using namespace loom;
using namespace loom::testing;

namespace {
using Level = GamePlaySceneJeweleryMaking;

constexpr double kGateOpens = 3.0;  // after entry: the exit dialog's gate
constexpr double kMachineArmed = 2.5;  // after the entry transition, here at entry

// Thumbnails are found by number, not by name: ItemGrid::address turns category, page and slot
// into the number written after "#", so the tests follow the grid's own numbering and hold no copy
// of it.
std::string thumb(int category, int page, int slot) {
    return "grid/#" + std::to_string(ItemGrid::address(category, page, slot));
}
std::string button(int i) { return "btn" + std::to_string(i); }

// The fixture carries the level from phase to phase. Each phase helper first runs the one before
// it, so a test calls just the last one it needs: stonesOut runs buttonsIn, which runs
// stoneJoined, crownMade and machineReady. The helpers are public, and advance and touch are
// brought in by using, because the lambdas in the table below call them from outside the class.
class JewelleryLevel : public LevelTest<Level> {
public:
    ItemGrid& grid() { return *level_->itemGrid(); }

    // Counts log records whose whole text equals the argument. The closing quote is part of the
    // search, so "button clicked 2" does not also count "button clicked 20".
    int timesLogged(const std::string& text) {
        int n = 0;
        for (const std::string& l : trace.of("log")) {
            if (l.find("\"text\":\"" + text + "\"") != std::string::npos) ++n;
        }
        return n;
    }
    Node* node(const std::string& path) { return nodeAtPath(path); }
    int played(const std::string& sound) { return timesPlayed(audio(), sound); }
    bool gateOpen() { return level().isSceneTouchEnable(); }
    Texture* image(const std::string& name) { return TextureCache::instance().load(name); }
    using GameTest::advance;
    using GameTest::touch;

    // --- the level up to each phase ----------------------------------------------------------
    void machineReady() { runUntil(entered_ + kGateOpens + kFrame); }
    // Every tool in turn, each tapped a frame after it is armed.
    void crownMade() {
        // The machine is armed 2.5 s after entry but the gate stays shut until 3.0 s, so the first
        // tap has to wait for the later of the two.
        machineReady();
        struct Wait {
            const char* tool;
            double seconds;
        };
        // Each wait is the arming delay measured in the first test, rounded up a little: 2.67
        // becomes 2.7, 2.33 becomes 2.4, 3.83 becomes 3.9. If a delay in the level grows past its
        // wait, the next tap lands on an unarmed tool and the chain stops there.
        for (Wait w : {Wait{"machine", 2.7}, Wait{"machine", 2.4}, Wait{"machine", 4.1}, Wait{"spray", 10.1},
                       Wait{"cutter", 7.4}, Wait{"glue", 3.9}}) {
            tapAt(w.tool);
            advance(w.seconds);
        }
        // A failed ASSERT returns from this helper alone, and the macro needs a function returning
        // void. That is why the helpers that return a time leave the assertion to the void ones
        // they call.
        ASSERT_TRUE(level().bigStoneArmed());
    }
    // The big stone dragged onto the crown; returns the time it joined.
    double stoneJoined() {
        // Touch phases are 0 for down, 1 for move and 2 for up. The stone joins on the move over
        // "dummyrect", so the time is read before the lift; read after it, the delays the tests
        // measure would start late.
        crownMade();
        press("stoneCircle");
        touch(1, centreOf("dummyrect"));
        double joined = now();
        lift("dummyrect");
        return joined;
    }
    void buttonsIn() {
        // The crown's move starts 1.0 s after the stone joins, so 1.7 s leaves the buttons 0.7 s
        // to come in.
        stoneJoined();
        advance(1.7);
    }
    // Opens a category and picks; waits out the flight's closed gate.
    void pick(int category, int page, int slot) {
        // The category has to be opened before the page is compared, since the tap can change what
        // the grid shows. One arrow tap is enough because there are two pages and the arrows wrap.
        // The gate opens again 1.2 s after a pick, so 1.3 s lets the next tap through.
        tapAt(button(category));
        if (page != grid().page()) tapAt("grid/up");
        tapAt(thumb(category, page, slot));
        advance(1.3);
    }
    void stonesOut() {
        // The order matters. The first pick in the bracelet's category sets the colour, the first
        // done brings the bracelet and hides the grid, and the second done, which needs the
        // colour, lets the stones out. The grid must be opened again in between because done does
        // nothing while it is hidden.
        buttonsIn();
        pick(Level::kBracelet, 0, 2);  // the colour
        tapAt("grid/done");
        advance(0.6);
        tapAt(button(Level::kBracelet));
        tapAt("grid/done");
        advance(0.6);
        ASSERT_TRUE(level().stoneAvailable(0));
    }
    // Drags stone k onto its place; returns when it was placed.
    double placeStone(int k) {
        // The stone and its place share the index k under two parents, "bracelateGrid" and
        // "bracelateBack". As with the big stone, the time is taken after the move and before the
        // lift.
        press("bracelateGrid/" + std::to_string(k));
        touch(1, centreOf("bracelateBack/" + std::to_string(k)));
        double placed = now();
        lift("bracelateBack/" + std::to_string(k));
        return placed;
    }
    double allStonesPlaced() {
        stonesOut();
        // Each pass overwrites t, so the result is the time of the last stone, from which the
        // completion and the lock are timed.
        double t = 0.0;
        for (int k = 0; k < Level::kStones; ++k) t = placeStone(k);
        return t;
    }

};

// A touch that must do nothing: the moment it comes, the touch, what must not happen.
struct Nothing {
    const char* what;
    // The three steps are kept apart so that the moment is reached first, one touch is made, and
    // the check then looks at the state it left.
    std::function<void(JewelleryLevel&)> before;
    std::function<void(JewelleryLevel&)> touch;
    std::function<void(JewelleryLevel&)> check;
};

class JewelleryTouchesThatDoNothing : public JewelleryLevel, public ::testing::WithParamInterface<Nothing> {};

}  // namespace

// --- the crown's chain -----------------------------------------------------------------------

TEST_F(JewelleryLevel, EachToolIsArmedAtItsTimeAfterTheOneBefore) {
    Level& l = level();
    // Arming is timed from entry and does not depend on the gate, so it is checked before the run
    // to the gate's opening.
    expectOpens(entered_, kMachineArmed, [&] { return l.isArmed(Level::Machine0); }, "the first stamping");
    runUntil(entered_ + kGateOpens + kFrame);
    struct Step {
        const char* tool;
        Level::Tool armedNext;
        double delay;
    };
    // Each delay counts from the tap on the tool in the same row, not from the moment that tool
    // was armed. The machine stands in three rows because it stamps three times, and its third
    // stamping arms the spray.
    for (Step s : {Step{"machine", Level::Machine1, 2.67}, Step{"machine", Level::Machine2, 2.33},
                   Step{"machine", Level::Spray, 4.0}, Step{"spray", Level::Cutter, 10.0},
                   Step{"cutter", Level::Glue, 7.33}}) {
        double t = tapAt(s.tool);
        expectOpens(t, s.delay, [&] { return l.isArmed(s.armedNext); }, s.tool);
    }
    double t = tapAt("glue");
    expectOpens(t, 3.83, [&] { return l.bigStoneArmed(); }, "the big stone");
    // The hand has played once by the end of the chain, not once per tool.
    EXPECT_EQ(timesAnimated("handIndication"), 1);
}

TEST_F(JewelleryLevel, TheBigStoneJoinsTheCrownAndTheButtonsComeASecondLater) {
    double joined = stoneJoined();
    // The swap is immediate: the dragged stone is hidden and the crown's own stone shown in its
    // place, with no flight between. The speech and the crown's move follow at 0.5 s and 1.0 s.
    EXPECT_FALSE(node("stoneCircle")->isVisible());
    EXPECT_TRUE(node("goldenCrown/stone")->isVisible());
    EXPECT_FALSE(level().bigStoneArmed());
    runUntil(joined + 0.5 + kFrame);
    EXPECT_EQ(played("sounds/jewelry-making/speaking/when-joined-big-stone.mp3"), 1);
    EXPECT_EQ(timesAnimated("crownCome"), 0);
    runUntil(joined + 1.0 + kFrame);
    EXPECT_EQ(timesAnimated("crownCome"), 1);
}

TEST_F(JewelleryLevel, ABigStoneLetGoShortGoesBackToItsRestInHalfASecond) {
    crownMade();
    press("stoneCircle");
    // This point lies off "dummyrect", so the move does not join the stone and the lift counts as
    // letting go short.
    touch(1, Vec2{250.0f, 430.0f});
    touch(2, Vec2{250.0f, 430.0f});
    EXPECT_FALSE(level().bigStoneDragging());
    advance(0.55);
    EXPECT_NEAR(node("stoneCircle")->position().x, 152.6f, 1e-3f);
    EXPECT_NEAR(node("cut")->position().y, 427.37f, 1e-3f);
    EXPECT_TRUE(level().bigStoneArmed()) << "it can be dragged again";
}

// --- touches that do nothing ------------------------------------------------------------------

TEST_P(JewelleryTouchesThatDoNothing, AtItsMoment) {
    // Each row runs as its own test with a fresh level, so no row can lean on what another one
    // left behind.
    const Nothing& c = GetParam();
    c.before(*this);
    c.touch(*this);
    c.check(*this);
}

const Nothing kNothing[] = {
        Nothing{"a tool before it is armed", [](JewelleryLevel& t) { t.machineReady(); },
         [](JewelleryLevel& t) { t.tapAt("spray"); },
         [](JewelleryLevel& t) {
             t.advance(9.0);
             EXPECT_EQ(t.timesAnimated("sprayW"), 0);
             EXPECT_FALSE(t.level().isArmed(Level::Cutter));
         }},
        Nothing{"the machine again during a stamping",
         [](JewelleryLevel& t) {
             // The second stamping is armed 2.67 s after the first tap, so a tap 1.0 s in falls
             // inside the first stamping. It must neither restart "machineW0" nor start
             // "machineW1".
             t.machineReady();
             t.tapAt("machine");
             t.advance(1.0);
         },
         [](JewelleryLevel& t) { t.tapAt("machine"); },
         [](JewelleryLevel& t) {
             EXPECT_EQ(t.timesAnimated("machineW0"), 1);
             EXPECT_EQ(t.timesAnimated("machineW1"), 0);
         }},
        Nothing{"done while the grid is hidden", [](JewelleryLevel& t) { t.buttonsIn(); },
         [](JewelleryLevel& t) { t.tapAt("grid/done"); },
         [](JewelleryLevel& t) {
             // The first done step must still be waiting. Were it used up here, the player's real
             // done tap would go on to the second step and the bracelet would never come in.
             EXPECT_TRUE(t.level().firstDonePending());
             EXPECT_EQ(t.timesAnimated("bracelateCome"), 0);
         }},
        Nothing{"an arrow while the grid is hidden (claimed, page kept)", [](JewelleryLevel& t) { t.buttonsIn(); },
         [](JewelleryLevel& t) { t.tapAt("grid/up"); },
         [](JewelleryLevel& t) {
             EXPECT_EQ(t.grid().page(), 0);
             EXPECT_TRUE(t.lastTouchClaimed());
         }},
        Nothing{"the second done before the colour",
         [](JewelleryLevel& t) {
             // The first done is spent with no colour chosen, which also closes the grid. Button 0
             // opens it again, so the missing colour is the one thing left to hold the second done
             // back.
             t.buttonsIn();
             t.tapAt(button(0));
             t.tapAt("grid/done");
             t.tapAt(button(0));
         },
         [](JewelleryLevel& t) { t.tapAt("grid/done"); },
         [](JewelleryLevel& t) {
             EXPECT_EQ(t.timesAnimated("bracelateBtnOut"), 0);
             EXPECT_FALSE(t.level().stoneAvailable(0));
         }},
        Nothing{"any touch during a flight",
         [](JewelleryLevel& t) {
             // The gate closes at the pick and opens 1.2 s later, so a tap 0.3 s in meets a closed
             // gate. An accepted tap would log its button and switch the grid to category 2.
             t.buttonsIn();
             t.tapAt(button(1));
             t.tapAt(thumb(1, 0, 0));
             t.advance(0.3);
         },
         [](JewelleryLevel& t) { t.tapAt(button(2)); },
         [](JewelleryLevel& t) {
             EXPECT_EQ(t.timesLogged("button clicked 2"), 0);
             EXPECT_EQ(t.grid().category(), 1);
         }},
        Nothing{"home and next after the tick",
         [](JewelleryLevel& t) {
             t.buttonsIn();
             t.pick(5, 0, 0);
             t.tapAt("tickBtn");
         },
         [](JewelleryLevel& t) {
             t.touch(0, Vec2{60.0f, 860.0f});
             t.touch(2, Vec2{60.0f, 860.0f});
             t.touch(0, Vec2{580.0f, 860.0f});
             t.touch(2, Vec2{580.0f, 860.0f});
         },
         [](JewelleryLevel& t) {
             EXPECT_FALSE(t.level().isLeaving());
             // Next stores 5 when this level is left through it, so any other value shows that the
             // press was not taken.
             EXPECT_NE(settings::cLevel.get(), 5);
         }},
};

// Tests are named by row index because the descriptions hold spaces and brackets, which a gtest
// name may not contain.
INSTANTIATE_TEST_SUITE_P(Level5, JewelleryTouchesThatDoNothing, ::testing::ValuesIn(kNothing),
                         [](const ::testing::TestParamInfo<Nothing>& param) { return std::to_string(param.index); });

// --- the picker ---------------------------------------------------------------------------------

TEST_F(JewelleryLevel, TheFirstBandPickChoosesTheColourAndLaterPicksApplyBands) {
    buttonsIn();
    Sprite* band = dynamic_cast<Sprite*>(node("bracelateBack/style0"));
    ASSERT_NE(band, nullptr);
    Texture* before = band->texture();
    tapAt(button(4));
    tapAt(thumb(4, 0, 2));
    EXPECT_FALSE(level().colourPending());
    EXPECT_EQ(level().braceletColour(), 2);
    EXPECT_TRUE(level().secondDonePending());
    for (int k = 0; k < 6; ++k) {
        // Six bands lie three to a page, so k = 4 is page 1, slot 1. After the colour pick the
        // thumbnails on both pages must show the chosen colour, not just those on the open page.
        Sprite* t = grid().thumbnail(4, k / 3, k % 3);
        EXPECT_FLOAT_EQ(t->scale(), 0.25f) << "thumbnail " << k;
        EXPECT_EQ(t->texture(), image("jeweleryMaking/item_4/item2/" + std::to_string(k) + ".png")) << k;
    }
    advance(1.3);
    EXPECT_EQ(band->texture(), before) << "the colour pick applies nothing";

    // The same kind of tap now applies a band: slot 1 on page 0 gives picture 1 from the folder of
    // colour 2. The flight lands after 0.7 s, so 0.8 s is enough.
    tapAt(thumb(4, 0, 1));
    advance(0.8);
    EXPECT_EQ(level().lastApplied(), "jeweleryMaking/item_4/item2/1.png");
    EXPECT_EQ(band->texture(), image("jeweleryMaking/item_4/item2/1.png"));
}

TEST_F(JewelleryLevel, OneDoneStepATapEvenWithTheColourChosenFirst) {
    buttonsIn();
    tapAt(button(4));
    tapAt(thumb(4, 0, 0));
    // With the colour already chosen, both done steps have what they need. A tap must still take
    // one of them, so the bracelet comes in and its stones wait for the next done.
    tapAt("grid/done");
    EXPECT_EQ(timesAnimated("bracelateCome"), 1);
    EXPECT_EQ(timesAnimated("bracelateBtnOut"), 0);
    EXPECT_FALSE(grid().picker()->isVisible());
    tapAt(button(4));
    tapAt("grid/done");
    EXPECT_EQ(timesAnimated("bracelateBtnOut"), 1);
    EXPECT_TRUE(level().stoneAvailable(3));
}

TEST_F(JewelleryLevel, TheArrowsWrapBetweenTheTwoPages) {
    buttonsIn();
    tapAt(button(2));
    ASSERT_EQ(grid().page(), 0);
    // With two pages either arrow leads to the other one. Down goes past the end of page 0 to page
    // 1, and up from page 0, as the next test uses it, gets there too.
    tapAt("grid/down");
    EXPECT_EQ(grid().page(), 1) << "down on page 0";
    // An arrow that turns the page leaves the touch unclaimed, whereas one tapped while the grid
    // is hidden claims it.
    EXPECT_FALSE(lastTouchClaimed());
    EXPECT_TRUE(grid().thumbnail(2, 1, 0)->isVisible());
    EXPECT_FALSE(grid().thumbnail(2, 0, 0)->isVisible());
    tapAt("grid/up");
    EXPECT_EQ(grid().page(), 0) << "up on page 1";
}

TEST_F(JewelleryLevel, ThePickSpeaksThenFliesAndTheGateOpensHalfASecondAfterTheLanding) {
    buttonsIn();
    tapAt(button(0));
    tapAt("grid/up");
    // Earlier sounds are cleared so that indexes 0 and 1 are the pick's own: first the speech, of
    // which just the folder is checked, then the flight's sound.
    audio().clearCalls();
    double t = tapAt(thumb(0, 1, 1));
    auto played = effectsPlayed(audio());
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[0].rfind("sounds/jewelry-making/speaking/", 0), 0u);
    EXPECT_EQ(played[1], "applyItem.mp3");
    EXPECT_FALSE(gateOpen());
    runUntil(t + 0.7 + kFrame);
    EXPECT_TRUE(node("goldenCrown/style0")->isVisible());
    EXPECT_FALSE(node("goldenCrown/stone")->isVisible()) << "the first style covers the stone";
    // Page 1, slot 1 is picture 1 * 3 + 1 = 4.
    EXPECT_EQ(level().lastApplied(), "jeweleryMaking/item_0/4.png");
    EXPECT_TRUE(grid().picker()->isVisible()) << "the picker stays open";
    // The landing at 0.7 s plus half a second gives 1.2 s. The gate is checked one frame before
    // that and one frame after, which pins the opening to within two frames.
    runUntil(t + 1.2 - kFrame);
    EXPECT_FALSE(gateOpen());
    frames(2);
    EXPECT_TRUE(gateOpen());
}

TEST_F(JewelleryLevel, ButtonFourPressedTwiceRestsAHundredPointsLeftOfWhereItCameIn) {
    buttonsIn();
    Node* b4 = node(button(4));
    // The rest position is read before the first press, so the hundred points are the net result
    // of both presses.
    Vec2 home = b4->position();
    tapAt(button(4));
    advance(0.3);
    tapAt(button(4));
    advance(0.3);
    EXPECT_NEAR(b4->position().x, home.x - 100.0f, 1e-3f);
    EXPECT_NEAR(b4->position().y, home.y, 1e-3f);
    EXPECT_EQ(timesLogged("button clicked 4"), 2);
}

// --- the bracelet and the lock ----------------------------------------------------------------------

TEST_F(JewelleryLevel, AStoneLetGoShortHidesItsPreviewAndGoesBackToItsSlot) {
    stonesOut();
    press("bracelateGrid/1");
    EXPECT_TRUE(node("bracelateBack/1")->isVisible());
    // The preview is the stone's place on the bracelet, shown part transparent (130 of 255) while
    // the stone is held.
    EXPECT_EQ(node("bracelateBack/1")->opacity(), 130);
    touch(1, Vec2{280.0f, 200.0f});
    touch(2, Vec2{280.0f, 200.0f});
    EXPECT_FALSE(node("bracelateBack/1")->isVisible());
    advance(0.55);
    EXPECT_NEAR(node("bracelateGrid/1")->position().x, 269.06f, 1e-3f);
    EXPECT_NEAR(node("bracelateGrid/1")->position().y, 94.32f, 1e-3f);
    placeStone(1);
    EXPECT_TRUE(level().stonePlaced(1)) << "picked again and placed";
}

TEST_F(JewelleryLevel, FourStonesCompleteTheBraceletOnceAndTheLockShowsTheTick) {
    double t = allStonesPlaced();
    runUntil(t + 0.75 + kFrame);
    EXPECT_EQ(timesAnimated("bracelateComplete"), 1);
    runUntil(t + 1.75 + kFrame);
    EXPECT_TRUE(level().lockArmed());
    EXPECT_EQ(timesAnimated("lockCome"), 1);
    EXPECT_EQ(timesAnimated("handArrow"), 1);
    // Two more seconds give a repeated completion time to show itself.
    advance(2.0);
    EXPECT_EQ(timesAnimated("bracelateComplete"), 1) << "the completion runs once";

    EXPECT_FLOAT_EQ(level().tick()->scale(), 0.0f);
    double closed = tapAt("lockBg/strip");
    EXPECT_FALSE(level().lockArmed());
    // The tick has grown to full size 1.5 s after the strip is tapped, and the lock leaves by 2.5
    // s. The next test taps the tick between those two times.
    runUntil(closed + 1.5 + kFrame);
    EXPECT_FLOAT_EQ(level().tick()->scale(), 1.0f);
    EXPECT_TRUE(level().tick()->isVisible());
    runUntil(closed + 2.5 + kFrame);
    EXPECT_EQ(timesAnimated("lockBack"), 1);
    EXPECT_FALSE(node("grid/done")->isVisible());
}

// --- the end ---------------------------------------------------------------------------------------

TEST_F(JewelleryLevel, TheTickFinishesTheLevelAndItsPendingStepsPlayNothing) {
    double t = allStonesPlaced();
    runUntil(t + 1.75 + kFrame);
    tapAt("lockBg/strip");
    advance(1.6);
    // Tapped before the lock's last step: "lockBack" must not replace "gOut".
    tapAt("tickBtn");
    EXPECT_TRUE(level().isFinished());
    EXPECT_EQ(timesAnimated("gOut"), 1);
    // By now 1.6 + 1.1 = 2.7 s have passed since the strip was tapped, beyond the 2.5 s at which
    // "lockBack" would have played.
    advance(1.1);
    EXPECT_NE(level().levelUpPanel(), nullptr);
    EXPECT_EQ(timesAnimated("lockBack"), 0);
}

TEST_F(JewelleryLevel, NextStoresFiveAndStartsTheSpa) {
    machineReady();
    tap(Vec2{580.0f, 860.0f});
    EXPECT_TRUE(level().isLeaving());
    // The stored value is a zero-based index, so 5 stands for the sixth level, the spa.
    EXPECT_EQ(settings::cLevel.get(), 5);
}
