// Level 7, played in the process: every tool opens at its time after the step before,
// rubbing and drying count their strokes over her head, the tools let go early go back
// and carry their progress over, and the design grid ends the level once.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/Settings.h"
#include "engine/core/diagnostics.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/support/game_fixture.h"
#include "game/support/level_test.h"
#include "game/support/level_touch.h"
#include "levels/hair-style/GamePlaySceneHairStyle.h"

using namespace loom;
using namespace loom::testing;

namespace {
using Level = GamePlaySceneHairStyle;

// Prefix for the nodes that hang from her hair bone. The tests append a child's name, so kHair +
// "bubble" is the foam and kHair + "drop" the water left by the shower.
const std::string kHair = "girl/center/uBody/faceB/hairBone/";

// Drives the level as a player would. The methods that bring it to a step are a chain: each one
// first calls the one before it, so a test calls the latest step it needs and goes on from there.
// Their waits are slightly longer than the opening times measured in the first test, such as 7.7 s
// for 7.66 s.
class HairStyleLevel : public LevelTest<Level> {
protected:
    // EXPECT_NE reports a missing path by name but does not leave the function, so the null is
    // still returned to the caller.
    Node* node(const std::string& path) {
        Node* n = nodeAtPath(path);
        EXPECT_NE(n, nullptr) << "no node at @" << path;
        return n;
    }
    int opacityOf(const std::string& path) { return node(path)->opacity(); }

    // Strokes on her head, alternating 4 points left and right of "rect"'s centre;
    // returns the time of the last.
    using LevelTest::strokes;
    // Without the using-declaration above, this overload would hide the base class's two-argument
    // one that it calls.
    double strokes(int n) { return strokes("rect", n); }

public:
    // --- the level up to each step (the table-driven cases name them) ----------------------
    // The gate opens 3 s after the entry (the exit dialog), the soap is ready at 2 s.
    void soapReady() { runUntil(entered_ + 3.0); }
    void handReady() {
        soapReady();
        tapAt("button0");
        advance(7.7);
    }
    // The first 245 strokes each take 1 from the opacity of "rect" (255 to 10) and add 1 to the
    // foam. The 246th ends the rubbing, so the lift that follows releases a tool that has already
    // been let go.
    void rubbedIn() {
        handReady();
        press("handRub");
        strokes(246);
        lift("rect");
    }
    void showerReady() {
        rubbedIn();
        advance(0.6);
    }
    void towelReady() {
        showerReady();
        tapAt("button2");
        advance(6.7);
    }
    // Drying mirrors rubbing: 240 strokes bring "rect" from 10 to 250 and "drop" from 255 to 15,
    // and the 241st clears the drops and ends the step. The 1.6 s cover the 1.5 s until the
    // scissors open.
    void scissorsReady() {
        towelReady();
        press("button1");
        strokes(241);
        lift("rect");
        advance(1.6);
    }
    void dryerReady() {
        scissorsReady();
        tapAt("scissor");
        advance(7.5);
    }
    void curler1Ready() {
        dryerReady();
        tapAt("dryer");
        advance(8.1);
    }
    // Drags the curler straight onto her head; returns the time it was placed.
    double putIn(const char* curler) {
        // Reaching her head places the curler, not the lift. The time is therefore read between
        // the two, so that waits counted from it start at the placing.
        press(curler);
        touch(1, centreOf("rect"));
        double placed = now();
        lift("rect");
        return placed;
    }
    void curler2Ready() {
        curler1Ready();
        putIn("roller1");
        advance(1.1);
    }
    void gridReady() {
        curler2Ready();
        putIn("roller2");
        advance(3.6);
        // "gridCome" brings the grid up in 1 s.
        advance(1.1);
    }

protected:
};

}  // namespace

// --- the steps ---------------------------------------------------------------------------

TEST_F(HairStyleLevel, EveryToolOpensAtItsTimeAfterTheStepBefore) {
    // One pass through the whole level. Each wait is measured from the input that completed the
    // step before, so t is reassigned at each step and an error in one delay does not shift the
    // next.
    Level& l = level();
    // The shampoo is ready at 2 s, a second before the gate lets taps through. That is why the
    // clock is run on to 3 s before it is tapped.
    expectOpens(entered_, 2.0, [&] { return l.tapReady(Level::kShampoo); }, "the shampoo");
    runUntil(entered_ + 3.0);

    double t = tapAt("button0");
    expectOpens(t, 7.66, [&] { return l.dragReady(Level::kHand); }, "the rubbing hand");

    press("handRub");
    // The delay counts from the last stroke, not from the lift after it, because that stroke is
    // what ends the rubbing.
    t = strokes(246);
    lift("rect");
    expectOpens(t, 0.5, [&] { return l.tapReady(Level::kShower); }, "the shower");

    t = tapAt("button2");
    expectOpens(t, 6.66, [&] { return l.dragReady(Level::kTowel); }, "the towel");

    press("button1");
    t = strokes(241);
    lift("rect");
    expectOpens(t, 1.5, [&] { return l.tapReady(Level::kScissors); }, "the scissors");

    t = tapAt("scissor");
    expectOpens(t, 7.46, [&] { return l.tapReady(Level::kDryer); }, "the dryer");

    t = tapAt("dryer");
    expectOpens(t, 8.0, [&] { return l.dragReady(Level::kCurler1); }, "the first curler");

    t = putIn("roller1");
    expectOpens(t, 1.0, [&] { return l.dragReady(Level::kCurler2); }, "the second curler");

    t = putIn("roller2");
    expectOpens(t, 3.5, [&] { return l.gridActive(); }, "the design grid");
    // The grid already counts as active when it starts to come up. Its cells are tapped once the 1
    // s move is over.
    advance(1.1);

    tapAt("grid/3");
    // Gives the tick time to pop in: it starts at scale 0, where it cannot be hit.
    advance(0.3);
    t = tapAt("grid/tick");
    expectOpens(t, 0.33, [&] { return l.levelUpPanel() != nullptr; }, "the level-end panel");
}

TEST_F(HairStyleLevel, EachStepLeavesHerHairAsItShouldBe) {
    EXPECT_EQ(opacityOf("rect"), 255) << "the starting opacities come from the salon";
    EXPECT_EQ(opacityOf(kHair + "bubble"), 0);
    EXPECT_EQ(opacityOf(kHair + "drop"), 0);

    showerReady();
    // 255 less the 245 strokes that change it. The foam would stand at 245 by the same count, and
    // the final stroke lifts it to 255.
    EXPECT_EQ(opacityOf("rect"), 10);
    EXPECT_EQ(opacityOf(kHair + "bubble"), 255);
    EXPECT_EQ(opacityOf("handRub"), 0) << "the hand is gone once the foam is in";

    tapAt("button2");
    advance(6.7);
    EXPECT_EQ(opacityOf(kHair + "bubble"), 0) << "the shower washed the foam out";
    EXPECT_EQ(opacityOf(kHair + "drop"), 255);

    press("button1");
    strokes(241);
    lift("rect");
    EXPECT_EQ(opacityOf("rect"), 250);
    EXPECT_EQ(opacityOf(kHair + "drop"), 0);
    advance(1.6);
    // The towel is two nodes: "button1" lies at rest and "towel" is shown while held. After the
    // return they have changed places again.
    EXPECT_FALSE(node("towel")->isVisible());
    EXPECT_TRUE(node("button1")->isVisible());

    tapAt("scissor");
    advance(7.5);
    EXPECT_EQ(opacityOf(kHair + "hairRight"), 0);
    EXPECT_EQ(opacityOf(kHair + "hairLeft"), 0);

    tapAt("dryer");
    advance(8.1);
    putIn("roller1");
    // A placed curler is also a swap: the dragged node hides and its counterpart on her head
    // shows, "rightCurlTool" for "roller1" and "leftCurlTool" for "roller2".
    EXPECT_FALSE(node("roller1")->isVisible());
    EXPECT_TRUE(node(kHair + "rightCurlTool")->isVisible());
    advance(1.1);
    putIn("roller2");
    EXPECT_TRUE(node(kHair + "leftCurlTool")->isVisible());
    // Splits the 3.6 s wait in two to check the order: at 3.1 s the curls are out while the old
    // hair still shows, and by 3.6 s the old hair is hidden.
    advance(3.1);
    EXPECT_FALSE(node(kHair + "leftCurlTool")->isVisible());
    EXPECT_TRUE(node(kHair + "leftCurl")->isVisible());
    EXPECT_TRUE(node(kHair + "rightCurl")->isVisible());
    EXPECT_TRUE(node(kHair + "hair")->isVisible());
    advance(0.5);
    EXPECT_FALSE(node(kHair + "hair")->isVisible());
}

TEST_F(HairStyleLevel, RubbingEndsOnTheTwoHundredFortySixthStrokeOverHerHeadAcrossLiftsAndMisses) {
    handReady();
    press("handRub");
    strokes(100);
    lift("rect");
    advance(1.0);
    // 255 - 100 = 155. The second of waiting outlasts the 0.5 s return, so neither the lift nor
    // the return resets anything.
    EXPECT_EQ(opacityOf("rect"), 155) << "progress stays when the finger lifts";
    EXPECT_EQ(opacityOf(kHair + "bubble"), 100);
    EXPECT_EQ(level().strokes(), 100) << "and so does the stroke counter";

    press("handRub");
    // Strokes beside her head count for nothing.
    for (int i = 0; i < 20; ++i) touch(1, Vec2{600.0f, 500.0f + static_cast<float>(i)});
    EXPECT_EQ(opacityOf("rect"), 155);
    EXPECT_EQ(level().strokes(), 100);
    // Brings the total to 100 + 145 = 245. The opacity has reached its final 10, yet the hand is
    // still held: the step ends on the stroke after that.
    strokes(145);
    EXPECT_EQ(opacityOf("rect"), 10);
    EXPECT_EQ(opacityOf(kHair + "bubble"), 245);
    EXPECT_TRUE(level().isDragging(Level::kHand));

    // Stroke 246 drops the hand, closes the step, fills the foam from 245 to 255 and sets the
    // counter back to 0, ready for the towel.
    strokes(1);
    EXPECT_FALSE(level().isDragging(Level::kHand));
    EXPECT_FALSE(level().dragReady(Level::kHand));
    EXPECT_EQ(opacityOf("rect"), 10) << "the last stroke changes nothing";
    EXPECT_EQ(opacityOf(kHair + "bubble"), 255);
    EXPECT_EQ(level().strokes(), 0);
    EXPECT_EQ(level().girlIdle()->currentAnimation(), "breathing");
}

TEST_F(HairStyleLevel, StrokeSoundsPlayOnEveryThirtiethStrokeOverHerHeadOnly) {
    handReady();
    press("handRub");
    const char* rub = "sounds/Hair-Styling/rubbing-sound.mp3";
    strokes(29);
    EXPECT_EQ(timesPlayed(audio(), rub), 0);
    for (int i = 0; i < 40; ++i) touch(1, Vec2{600.0f, 500.0f});
    EXPECT_EQ(timesPlayed(audio(), rub), 0) << "strokes beside her head are not counted";
    strokes(1);
    EXPECT_EQ(timesPlayed(audio(), rub), 1);
    // 30 + 60 = 90 strokes in total, so the sound has played at 30, 60 and 90.
    strokes(60);
    EXPECT_EQ(timesPlayed(audio(), rub), 3);
}

TEST_F(HairStyleLevel, DryingEndsOnTheTwoHundredFortyFirstStrokeAndItsSoundsCountAfresh) {
    towelReady();
    // This check is what shows the fresh start. The sound count below could not: strokes 1 to 240
    // pass eight multiples of 30, and so would 247 to 486.
    EXPECT_EQ(level().strokes(), 0) << "rubbing's count ended with it";
    press("button1");
    EXPECT_TRUE(node("towel")->isVisible());
    EXPECT_FALSE(node("button1")->isVisible());
    strokes(240);
    EXPECT_EQ(opacityOf("rect"), 250);
    EXPECT_EQ(opacityOf(kHair + "drop"), 15);
    EXPECT_EQ(timesPlayed(audio(), "sounds/Hair-Styling/towel.mp3"), 8);
    EXPECT_TRUE(level().isDragging(Level::kTowel));
    strokes(1);
    EXPECT_FALSE(level().isDragging(Level::kTowel));
    EXPECT_EQ(opacityOf(kHair + "drop"), 0);
}

TEST_F(HairStyleLevel, ATowelGrabbedAgainDuringItsReturnKeepsDryingWithNoHintWhileHeld) {
    towelReady();
    press("button1");
    strokes(100);
    lift("rect");
    // Less than the 0.5 s the return takes, so the towel is caught on its way back.
    advance(0.2);
    int hints = timesAnimated("towelAnim");
    press("button1");
    // With the 0.2 s before, this passes the moment at which the return would have ended, swapped
    // the nodes and restarted the hint.
    advance(0.6);
    EXPECT_EQ(timesAnimated("towelAnim"), hints) << "the release's step was cancelled";
    EXPECT_TRUE(node("towel")->isVisible()) << "the towel stays in the hand";
    EXPECT_FALSE(node("button1")->isVisible());
    EXPECT_FALSE(level().rootTimeline()->isPlaying());
    // 100 + 141 = 241: the strokes made before the early release still count.
    strokes(141);
    EXPECT_FALSE(level().isDragging(Level::kTowel));
    EXPECT_FALSE(level().dragReady(Level::kTowel));
    EXPECT_EQ(opacityOf("rect"), 250);
}

// One tool that is dragged. "picked" and "moved" differ for the towel alone, which is picked up at
// "button1" but follows the finger as "towel". "rest" is where the moved node must be after its
// return.
struct HairDragCase {
    const char* name;
    void (HairStyleLevel::*reach)();
    Level::DragTool tool;
    const char* picked;  // pressed to pick it up
    const char* moved;   // follows the finger
    Vec2 rest;
    const char* hint;
    const char* hand;  // shown while held; null for none
};

class HairStyleDrag : public HairStyleLevel, public ::testing::WithParamInterface<HairDragCase> {};

// Let go short of finishing, a tool goes back in 0.5 s and its hint starts again as it
// arrives; what was rubbed in or dried stays.
TEST_P(HairStyleDrag, LetGoEarlyGoesBackInHalfASecondAndItsHintResumes) {
    const HairDragCase& c = GetParam();
    (this->*c.reach)();
    Node* hand = c.hand ? node(c.hand) : nullptr;
    press(c.picked);
    EXPECT_TRUE(level().isDragging(c.tool));
    EXPECT_FALSE(level().rootTimeline()->isPlaying()) << "the pick pauses the hint";
    int pausedAt = level().rootTimeline()->currentFrame();
    if (hand) {
        EXPECT_TRUE(hand->isVisible());
    }

    // Beside her head: a curler is not put in, and nothing is counted.
    Vec2 beside{600.0f, 600.0f};
    touch(1, beside);
    touch(1, beside + Vec2{0.0f, 4.0f});
    // The hand and the towel make some progress, 20 strokes, which takes "rect" from 255 to 235
    // for the hand. A curler must stay away from her head, since touching it would place it.
    if (c.tool == Level::kHand || c.tool == Level::kTowel) strokes(20);
    int rect = opacityOf("rect");
    int counted = level().strokes();
    EXPECT_EQ(level().rootTimeline()->currentFrame(), pausedAt) << "pause keeps the frame";
    // The finger comes up beside her head, short of finishing, so this is an early release for
    // each of the four tools.
    touch(2, beside);
    double let = now();
    EXPECT_FALSE(level().isDragging(c.tool));
    if (hand) {
        EXPECT_FALSE(hand->isVisible());
    }
    EXPECT_TRUE(level().dragReady(c.tool));

    int hints = timesAnimated(c.hint);
    // Stops one frame before the return is due to show that the hint has not started early. The
    // two frames after it step across the 0.5 s mark.
    runUntil(let + 0.5 - kFrame);
    EXPECT_EQ(timesAnimated(c.hint), hints);
    frames(2);
    EXPECT_EQ(timesAnimated(c.hint), hints + 1);
    EXPECT_TRUE(level().rootTimeline()->isPlaying());
    EXPECT_NEAR(node(c.moved)->position().x, c.rest.x, 1e-3);
    EXPECT_NEAR(node(c.moved)->position().y, c.rest.y, 1e-3);
    EXPECT_TRUE(node(c.picked)->isVisible());
    EXPECT_EQ(opacityOf("rect"), rect) << "progress carries over";
    EXPECT_EQ(level().strokes(), counted);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, HairStyleDrag,
    ::testing::Values(
        HairDragCase{"hand", &HairStyleLevel::handReady, Level::kHand, "handRub", "handRub", {311.6f, 681.27f},
                 "handRubAnim", nullptr},
        HairDragCase{"towel", &HairStyleLevel::towelReady, Level::kTowel, "button1", "towel", {298.05f, 91.46f},
                 "towelAnim", nullptr},
        HairDragCase{"curler1", &HairStyleLevel::curler1Ready, Level::kCurler1, "roller1", "roller1", {497.24f, 108.12f},
                 "rollerAnim1", "handRight"},
        HairDragCase{"curler2", &HairStyleLevel::curler2Ready, Level::kCurler2, "roller2", "roller2", {558.26f, 107.26f},
                 "rollerAnim2", "handLeft"}),
    [](const ::testing::TestParamInfo<HairDragCase>& p) { return std::string(p.param.name); });

// One tool that is tapped. "working" names the animation it starts, and counting how often that
// was played tells whether a tap was accepted.
struct TapCase {
    const char* name;
    void (HairStyleLevel::*reach)();
    const char* node;
    const char* working;
};

class HairStyleTap : public HairStyleLevel, public ::testing::WithParamInterface<TapCase> {};

// Before its step and a second time, a tap tool shows the click burst and nothing else.
TEST_P(HairStyleTap, ReactsOnceAndNotBeforeItsStep) {
    const TapCase& c = GetParam();
    runUntil(entered_ + 3.0);
    // The shampoo is left out because it is already open at 3 s and has no moment when it is too
    // early. For the others the gate is open by now, so what refuses the tap is the step order.
    if (std::string(c.node) != "button0") {
        int before = effects();
        tapAt(c.node);
        EXPECT_EQ(effects(), before) << "tapped before its step";
        EXPECT_EQ(timesAnimated(c.working), 0);
    }
    (this->*c.reach)();
    tapAt(c.node);
    EXPECT_EQ(timesAnimated(c.working), 1);
    advance(0.5);
    int before = effects();
    // Working, the tool is on her head: the second tap goes where it is now.
    Vec2 again = centreOf(c.node);
    tap(again);
    EXPECT_EQ(effects(), before) << "tapped again";
    EXPECT_EQ(timesAnimated(c.working), 1);
    EXPECT_EQ(clickBurst()->position(), again);
}

INSTANTIATE_TEST_SUITE_P(Tools, HairStyleTap,
                         ::testing::Values(TapCase{"shampoo", &HairStyleLevel::soapReady, "button0", "soapWorking"},
                                           TapCase{"shower", &HairStyleLevel::showerReady, "button2", "showerWorking"},
                                           TapCase{"scissors", &HairStyleLevel::scissorsReady, "scissor",
                                                   "scissorWorking"},
                                           TapCase{"dryer", &HairStyleLevel::dryerReady, "dryer", "dryerWorking"}),
                         [](const ::testing::TestParamInfo<TapCase>& p) { return std::string(p.param.name); });

TEST_F(HairStyleLevel, ASecondFingerWhileATowelIsHeldIsRefusedAndItsLiftLeavesTheTowel) {
    towelReady();
    press("button1");
    strokes(10);
    // The last argument is the finger's id. Finger 1 goes down and up on another tool while the
    // finger that holds the towel stays down.
    EventDispatcher::instance().queueTouch(TouchPhase::Down, centreOf("button2"), 1);
    frames(1);
    EventDispatcher::instance().queueTouch(TouchPhase::Up, centreOf("button2"), 1);
    frames(1);
    EXPECT_TRUE(level().isDragging(Level::kTowel));
    // 10 + 231 = 241, so the step ends here only if the second finger neither added nor lost a
    // stroke.
    strokes(231);
    EXPECT_FALSE(level().isDragging(Level::kTowel)) << "the first finger dried her hair";
}

// --- the design grid and the tick ----------------------------------------------------------

TEST_F(HairStyleLevel, DesignsCanBeChangedAndTheTickPopsInWithTheFirst) {
    gridReady();
    auto* design = dynamic_cast<Sprite*>(node(kHair + "hair2"));
    ASSERT_NE(design, nullptr);
    EXPECT_FALSE(design->isVisible());
    EXPECT_EQ(node("grid/tick")->scale(), 0.0f);
    tapAt("grid/tick");
    advance(0.5);
    EXPECT_EQ(level().levelUpPanel(), nullptr) << "the tick at scale 0 cannot be hit";

    // The pop-in runs again for the second design: 0.1 s after either tap the scale is between 0
    // and 1, and at 0.3 s it is 1.
    for (int n : {2, 5}) {
        int cheers = timesPlayed(audio(), "treatment_board.mp3");
        tapAt("grid/" + std::to_string(n));
        EXPECT_EQ(level().chosenDesign(), n);
        EXPECT_EQ(timesPlayed(audio(), "treatment_board.mp3"), cheers + 1) << "one design a tap";
        EXPECT_TRUE(design->isVisible());
        EXPECT_EQ(design->opacity(), 255);
        ASSERT_NE(design->texture(), nullptr);
        EXPECT_TRUE(endsWith(design->texture()->source(), "hairs/" + std::to_string(n) + ".png"));
        EXPECT_EQ(opacityOf(kHair + "leftCurl"), 0);
        EXPECT_EQ(opacityOf(kHair + "rightCurl"), 0);
        advance(0.1);
        EXPECT_GT(node("grid/tick")->scale(), 0.0f);
        EXPECT_LT(node("grid/tick")->scale(), 1.0f);
        advance(0.2);
        EXPECT_FLOAT_EQ(node("grid/tick")->scale(), 1.0f);
    }
    EXPECT_TRUE(level().gridActive());
}

TEST_F(HairStyleLevel, CellsThatShareAnEdgePickOnlyTheFirst) {
    gridReady();
    // The point on the edge between cells 0 and 1.
    Node* a = node("grid/0");
    Node* b = node("grid/1");
    // Puts cell 1 exactly one cell width to the right of cell 0, so the two share an edge whatever
    // the grid's own spacing is.
    b->setPosition(a->position() + Vec2{a->contentSize().width, 0.0f});
    Vec2 edge = runner::Runner::worldCentre(a) + Vec2{a->contentSize().width / 2.0f, 0.0f};
    int cheers = timesPlayed(audio(), "treatment_board.mp3");
    tap(edge);
    EXPECT_EQ(timesPlayed(audio(), "treatment_board.mp3"), cheers + 1);
    EXPECT_EQ(level().chosenDesign(), 0);
}

TEST_F(HairStyleLevel, AfterTheTickCellsAndTheTickDoNothingAndThePanelComesOnce) {
    gridReady();
    tapAt("grid/1");
    advance(0.3);
    // Both points are taken before the tick is tapped. Afterwards the grid moves away, and the
    // later taps must land where the nodes were.
    Vec2 tick = centreOf("grid/tick");
    Vec2 cell = centreOf("grid/4");
    tap(tick);
    EXPECT_TRUE(level().isEnding());
    EXPECT_FALSE(level().gridActive());
    EXPECT_EQ(node("grid/tick")->scale(), 0.0f);
    // During the grid's move, and under the panel.
    tap(cell);
    tap(tick);
    // Past the 0.33 s after which the panel appears, so the next two taps fall under it.
    advance(0.4);
    ASSERT_NE(level().levelUpPanel(), nullptr);
    tap(cell);
    tap(tick);
    advance(1.0);
    EXPECT_EQ(level().chosenDesign(), 1);
    EXPECT_EQ(node("grid/tick")->scale(), 0.0f);
    EXPECT_EQ(timesAnimated("popInLevel"), 1);
    EXPECT_NEAR(node("grid")->position().y, -300.0f, 1e-3);
}

TEST_F(HairStyleLevel, ATickTappedDuringItsPopInStaysAtNothing) {
    gridReady();
    tapAt("grid/0");
    advance(0.1);
    tapAt("grid/tick");
    EXPECT_TRUE(level().isEnding());
    // Long enough for the interrupted pop-in to have reached scale 1, had it gone on after the
    // tap.
    advance(0.3);
    EXPECT_EQ(node("grid/tick")->scale(), 0.0f);
}

TEST_F(HairStyleLevel, NothingTheLevelNamesIsMissingFromTheEntryToThePanel) {
    gridReady();
    tapAt("grid/0");
    advance(0.3);
    tapAt("grid/tick");
    advance(3.0);
    ASSERT_NE(level().levelUpPanel(), nullptr);
    // Each asset that was not found becomes a failure of its own, so one run lists them all.
    for (const AssetMiss& m : Diagnostics::misses()) {
        ADD_FAILURE() << "missing " << Diagnostics::kindName(m.kind) << ": " << m.what;
    }
}

TEST_F(HairStyleLevel, NextWritesSevenAndStartsLevelEight) {
    soapReady();
    tap({580.0f, 860.0f});
    // Read straight after the tap: the level number is written at once, before the 0.6 s given to
    // the scene change.
    EXPECT_EQ(settings::cLevel.get(), 7);
    advance(0.6);
    auto scenes = trace.of("scene");
    bool makeUp = false;
    for (const std::string& s : scenes) makeUp = makeUp || s.find("GamePlaySceneMakeUp") != std::string::npos;
    EXPECT_TRUE(makeUp);
}
