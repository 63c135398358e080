// Level 6 played in the process: each tool is armed at its time after the step before,
// and the level's edge cases (tools out of turn, strokes that miss her, lifted fingers,
// the shelf moving under the bottle, sparkles of used tools, the frame's buttons).

#include <gtest/gtest.h>
#include <jansson.h>

#include <functional>
#include <string>

#include "app/Settings.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "game/support/game_fixture.h"
#include "game/support/level_test.h"
#include "game/support/level_touch.h"
#include "levels/spa/GamePlaySceneSpa.h"

using namespace loom;
using namespace loom::testing;

namespace {
// The paths name nodes for centreOf(), tapAt() and strokes(). Those that start with "btns/" hang
// under the shelf node, so their centres move when the shelf does.
const char* const kFace = "touchLoc";
const char* const kBrow = "dumy1";
const char* const kBottle = "btns/bottle";
const char* const kHand = "btns/box_1";
const std::string kFaceB = "mainGirl/center/uBody/faceB/";

std::string button(int n) { return "btns/btn_" + std::to_string(n); }

// Each ...Armed() helper runs the one before it, plays that step and waits slightly longer than
// the gap measured in EveryToolIsArmedAtItsTimeAfterTheStepBefore. A test that starts at
// polishArmed() has therefore played the whole chain from the brush, and a longer gap in the level
// needs a longer wait here too. The helpers are public because the lambdas in the out-of-turn
// table call them from outside the class.
class SpaLevel : public LevelTest<GamePlaySceneSpa> {
public:
    // The first scene of a run has no fade: its entry transition ends at once (entered_).
    using EngineTest::advance;

    // The time comes from the strokes and not from the lift, since the next delay runs from the
    // stroke that finishes the work. With 246 strokes the tool is used up before the lift; with
    // fewer, the lift sends it back still armed.
    double rub(int tool, const std::string& target, int n) {
        press(button(tool));
        double t = strokes(target, n);
        lift(target);
        return t;
    }
    // For tools 3, 4 and 5, which need a single contact: press, one move to the middle of her
    // face, lift. The time is read before the lift, because the contact is what starts the next
    // delay.
    double drop(int tool) {
        press(button(tool));
        touch(1, centreOf(kFace));
        double t = now();
        lift(kFace);
        return t;
    }

    // --- the level up to each tool ----------------------------------------------------
    void brushArmed() { runUntil(entered_ + 5.1); }
    void showerArmed() {
        brushArmed();
        rub(0, kFace, 246);
        advance(0.6);
    }
    void towelArmed() {
        showerArmed();
        tapAt(button(1));
        advance(4.8);
    }
    void tweezersArmed() {
        towelArmed();
        rub(2, kFace, 246);
        advance(3.0);
    }
    // Dropping the tweezers is half of the pluck: the level now waits for a tap on the brow before
    // the cucumber can be armed.
    void browArmed() {
        tweezersArmed();
        drop(3);
        advance(2.1);
    }
    void cucumberArmed() {
        browArmed();
        tapAt(kBrow);
        advance(2.1);
    }
    void pimpleArmed() {
        cucumberArmed();
        drop(4);
        advance(7.6);
    }
    void sprayArmed() {
        pimpleArmed();
        drop(5);
        advance(3.1);
    }
    void bottleArmed() {
        sprayArmed();
        tapAt(button(6));
        advance(2.8);
    }
    void pasteArmed() {
        bottleArmed();
        tapAt(kBottle);
        advance(3.6);
    }
    void stripArmed() {
        pasteArmed();
        rub(7, kHand, 246);
        advance(5.7);
    }
    void polishArmed() {
        stripArmed();
        tapAt(kHand);
        advance(2.3);
    }

    Node* face(const std::string& name) { return nodeAtPath(kFaceB + name); }
    int opacityOf(const std::string& path) { return nodeAtPath(path)->opacity(); }
    ParticleSystem* sparkle(int n) { return dynamic_cast<ParticleSystem*>(nodeAtPath(button(n) + "/part")); }

    double readyAt() const { return entered_; }

protected:
};

}  // namespace

// --- the treatment ---------------------------------------------------------------------

TEST_F(SpaLevel, EveryToolIsArmedAtItsTimeAfterTheStepBefore) {
    GamePlaySceneSpa& l = level();
    expectOpens(entered_, 5.0, [&] { return l.isArmed(0) && l.shelfEnabled(); }, "the brush");

    press(button(0));
    double t = strokes(kFace, 246);
    lift(kFace);
    expectOpens(t, 0.53, [&] { return l.isArmed(1); }, "the shower");

    t = tapAt(button(1));
    expectOpens(t, 4.66, [&] { return l.isArmed(2); }, "the towel");

    press(button(2));
    t = strokes(kFace, 246);
    lift(kFace);
    expectOpens(t, 2.83, [&] { return l.isArmed(3); }, "the tweezers");

    // From here a step may come in two parts: the drop arms the brow and a tap on the brow arms
    // the next tool. The spray with its bottle and the paste with its strip follow the same
    // pattern, each half with its own delay.
    t = drop(3);
    expectOpens(t, 2.0, [&] { return l.browArmed(); }, "the second pluck");

    t = tapAt(kBrow);
    expectOpens(t, 2.0, [&] { return l.isArmed(4); }, "the cucumber");

    t = drop(4);
    expectOpens(t, 7.46, [&] { return l.isArmed(5); }, "the pimple tool");

    t = drop(5);
    expectOpens(t, 3.0, [&] { return l.isArmed(6); }, "the spray");

    t = tapAt(button(6));
    expectOpens(t, 2.66, [&] { return l.bottleArmed(); }, "the bottle");

    t = tapAt(kBottle);
    expectOpens(t, 3.49, [&] { return l.isArmed(7); }, "the wax paste");

    press(button(7));
    t = strokes(kHand, 246);
    lift(kHand);
    expectOpens(t, 5.53, [&] { return l.stripArmed(); }, "the strip");

    t = tapAt(kHand);
    expectOpens(t, 2.19, [&] { return l.isArmed(8); }, "the polish");

    press(button(8));
    t = strokes(kHand, 246);
    lift(kHand);
    expectOpens(t, 5.86, [&] { return l.levelUpPanel() != nullptr; }, "the level-end panel");
}

TEST_F(SpaLevel, TheShowerWashesTheMaskAndDirtAwayAndWetsHerFace) {
    // The finished brush left the mask at 255, so the 0 below shows that the shower removed it.
    // The 255 on faceDrop is the value the towel later rubs down.
    towelArmed();
    EXPECT_EQ(face("mask")->opacity(), 0);
    EXPECT_EQ(face("dirt")->opacity(), 0);
    EXPECT_EQ(face("faceDrop")->opacity(), 255);
    EXPECT_FLOAT_EQ(nodeAtPath(button(1))->scale(), 0.7f) << "the shower's button comes back smaller";
    EXPECT_TRUE(nodeAtPath(button(1))->isVisible());
}

TEST_F(SpaLevel, ThePluckClearsTheBrowHairsOnlyAfterTheTapOnTheBrow) {
    browArmed();
    // After the drop alone the hairs are still opaque; the tap on the brow starts their removal,
    // which is over within 2.1 s.
    for (int i = 0; i < GamePlaySceneSpa::kBrowHairs; ++i) EXPECT_EQ(face("bro/hair_" + std::to_string(i))->opacity(), 255);
    tapAt(kBrow);
    advance(2.1);
    for (int i = 0; i < GamePlaySceneSpa::kBrowHairs; ++i) EXPECT_EQ(face("bro/hair_" + std::to_string(i))->opacity(), 0);
}

// --- strokes -----------------------------------------------------------------------------

TEST_F(SpaLevel, TheMaskSurvivesALiftAndStrokesBesideHerFaceDoNotCount) {
    brushArmed();
    press(button(0));
    strokes(kFace, 30);
    lift(kFace);
    EXPECT_EQ(face("mask")->opacity(), 30);
    EXPECT_TRUE(level().isArmed(0)) << "an early lift keeps the brush armed";
    // The tool needs 0.2 s to return to its button, which is hidden until then and has to be there
    // for the next press.
    advance(0.3);

    press(button(0));
    // Twenty moves with the brush in the hand but at x = 600, off her face: the opacity must stay
    // at the 30 that 30 strokes gave.
    for (int i = 0; i < 20; ++i) touch(1, Vec2{600.0f, 500.0f + static_cast<float>(i)});
    EXPECT_EQ(face("mask")->opacity(), 30);
    // 30 + 215 = 245 strokes leave the brush one short, still held and without the sound. The next
    // one is the 246th: it releases the tool and takes the opacity from 245 straight to 255.
    strokes(kFace, 215);
    EXPECT_TRUE(level().isHeld(0));
    EXPECT_EQ(timesPlayed(audio(), "mask-apply.mp3"), 0);
    strokes(kFace, 1);
    EXPECT_FALSE(level().isHeld(0));
    EXPECT_FALSE(level().isArmed(0));
    EXPECT_EQ(face("mask")->opacity(), 255);
    EXPECT_EQ(timesPlayed(audio(), "mask-apply.mp3"), 1);
}

class SpaGradual : public SpaLevel, public ::testing::WithParamInterface<int> {
protected:
    void armFor(int tool) {
        if (tool == 2) towelArmed();
        if (tool == 7) pasteArmed();
        if (tool == 8) polishArmed();
    }
};

// The towel dries from 255 and the paste and polish fill from 0: each is done on its
// 246th stroke in contact, and the end value is then set exactly.
TEST_P(SpaGradual, IsDoneOnTheTwoHundredAndFortySixthStroke) {
    int tool = GetParam();
    armFor(tool);
    const char* target = tool == 2 ? kFace : kHand;
    std::string changed = tool == 2 ? kFaceB + "faceDrop" : (tool == 7 ? "btns/box_1/paste" : "btns/box_1/polish");
    press(button(tool));
    strokes(target, 245);
    EXPECT_TRUE(level().isHeld(tool));
    // After 245 strokes the towel has gone from 255 to 10 and the others from 0 to 245. Counting
    // one more would give 9 or 246, so the 0 and 255 below prove that the end value is set and not
    // counted.
    EXPECT_EQ(opacityOf(changed), tool == 2 ? 10 : 245);
    strokes(target, 1);
    EXPECT_FALSE(level().isHeld(tool));
    EXPECT_EQ(opacityOf(changed), tool == 2 ? 0 : 255);
    EXPECT_FALSE(sparkle(tool)->isActive());
    advance(0.2);
    EXPECT_TRUE(nodeAtPath(button(tool))->isVisible());
    EXPECT_FALSE(level().heldTool()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Tools, SpaGradual, ::testing::Values(2, 7, 8), [](const ::testing::TestParamInfo<int>& p) {
    return p.param == 2 ? "Towel" : (p.param == 7 ? "WaxPaste" : "Polish");
});

TEST_F(SpaLevel, ALiftReturnsTheToolInAFifthOfASecondStillArmed) {
    brushArmed();
    press(button(0));
    strokes(kFace, 10);
    int whooshes = timesPlayed(audio(), "whooshOut.mp3");
    lift(kFace);
    EXPECT_EQ(timesPlayed(audio(), "whooshOut.mp3"), whooshes + 1);
    // The button stays hidden during the flight; once 0.2 s are over it is back and the tool in
    // the hand is gone.
    EXPECT_FALSE(nodeAtPath(button(0))->isVisible());
    advance(0.2);
    EXPECT_TRUE(nodeAtPath(button(0))->isVisible());
    EXPECT_FALSE(level().heldTool()->isVisible());
    EXPECT_TRUE(level().isArmed(0));
    EXPECT_EQ(face("mask")->opacity(), 10);
}

TEST_F(SpaLevel, EveryStrokeInContactReplaysTheHintsBase) {
    brushArmed();
    int before = timesAnimated("base");
    rub(0, kFace, 246);
    // 246 strokes; the lift after the last finds no tool in the hand.
    EXPECT_EQ(timesAnimated("base") - before, 246);
}

// --- out of turn -------------------------------------------------------------------------

struct SpaTapOutOfTurn {
    // One row: until brings a fresh level to the moment of the early tap, and tapped is the path
    // of the node to hit. The name becomes part of the test's name, so it has to be letters,
    // digits or underscores.
    const char* name;
    std::function<void(SpaLevel&)> until;
    std::string tapped;
};

class SpaOutOfTurn : public SpaLevel, public ::testing::WithParamInterface<SpaTapOutOfTurn> {};

TEST_P(SpaOutOfTurn, DoesNothingButTheClickBurst) {
    GetParam().until(*this);
    // Both baselines are taken after the row's setup, so a difference can come from the tap alone.
    int picks = timesPlayed(audio(), "pick.mp3");
    size_t anims = trace.of("anim").size();
    tapAt(GetParam().tapped);
    EXPECT_EQ(timesPlayed(audio(), "pick.mp3"), picks);
    EXPECT_EQ(trace.of("anim").size(), anims);
    EXPECT_TRUE(lastTouchClaimed()) << "a touch past the gate is the level's";
    EXPECT_EQ(particlesFrom(runningLayer(), "particles/click.plist")->position(), centreOf(GetParam().tapped));
}

// Each row stops inside the delay it tests: the brush at 4.5 of 5.0 s, the towel at 2.0 of 4.66,
// the brow at 1.0 of 2.0, the bottle at 1.0 of 2.66 and the strip at 3.0 of 5.53. When a delay in
// the level changes, these moments must still fall inside it.
INSTANTIATE_TEST_SUITE_P(
    Taps, SpaOutOfTurn,
    ::testing::Values(SpaTapOutOfTurn{"BrushBeforeTheShelfIsReady", [](SpaLevel& s) { s.runUntil(s.readyAt() + 4.5); }, button(0)},
                      SpaTapOutOfTurn{"TowelDuringTheShower",
                                [](SpaLevel& s) {
                                    s.brushArmed();
                                    s.rub(0, kFace, 246);
                                    s.advance(0.6);
                                    s.tapAt(button(1));
                                    s.advance(2.0);
                                },
                                button(2)},
                      SpaTapOutOfTurn{"BrowASecondAfterTheTweezers",
                                [](SpaLevel& s) {
                                    s.tweezersArmed();
                                    s.drop(3);
                                    s.advance(1.0);
                                },
                                kBrow},
                      SpaTapOutOfTurn{"BottleASecondAfterTheSpray",
                                [](SpaLevel& s) {
                                    s.sprayArmed();
                                    s.tapAt(button(6));
                                    s.advance(1.0);
                                },
                                kBottle},
                      SpaTapOutOfTurn{"StripBeforeItIsReady",
                                [](SpaLevel& s) {
                                    s.pasteArmed();
                                    s.rub(7, kHand, 246);
                                    s.advance(3.0);
                                },
                                kHand}),
    [](const ::testing::TestParamInfo<SpaTapOutOfTurn>& p) { return p.param.name; });

TEST_F(SpaLevel, AOneContactToolStopsItsButtonsSparkleSoItComesBackQuiet) {
    tweezersArmed();
    // It has to sparkle first, or the later check for a quiet button would prove nothing.
    ASSERT_TRUE(sparkle(3)->isActive());
    drop(3);
    EXPECT_FALSE(sparkle(3)->isActive());
    advance(2.1);
    tapAt(kBrow);
    advance(2.1);
    EXPECT_TRUE(nodeAtPath(button(3))->isVisible());
    EXPECT_FALSE(sparkle(3)->isActive());
    EXPECT_TRUE(sparkle(4)->isActive());
}

TEST_F(SpaLevel, TheBottleAndTheHandAnswerWhereverTheShelfHasMoved) {
    bottleArmed();
    Node* shelf = nodeAtPath("btns");
    // Moves the bottle and the hand along with the shelf. The taps and strokes aim at where the
    // nodes are now, so the level has to use their current places too, not those it started with.
    shelf->setPosition(shelf->position() + Vec2{40.0f, 60.0f});
    tapAt(kBottle);
    EXPECT_FALSE(level().bottleArmed());
    advance(3.6);
    ASSERT_TRUE(level().isArmed(7));
    shelf->setPosition(shelf->position() + Vec2{-30.0f, 20.0f});
    rub(7, kHand, 246);
    EXPECT_EQ(opacityOf("btns/box_1/paste"), 255);
}

// --- the frame ---------------------------------------------------------------------------

TEST_F(SpaLevel, TouchesAreRefusedUntilTheGateOpensAndClaimedAfter) {
    // A tenth of a second on each side of the gate's opening at 3 s. The background is no tool, so
    // whether the touch is claimed depends on the gate.
    runUntil(entered_ + 2.9);
    tapAt("bg");
    EXPECT_FALSE(lastTouchClaimed());
    runUntil(entered_ + 3.1);
    tapAt("bg");
    EXPECT_TRUE(lastTouchClaimed());
}

// cLevel is the value expected after leaving, with the test starting from 2: the next button
// overwrites it with 6, the home button leaves the 2 in place.
struct WayOut {
    const char* name;
    bool next;
    const char* scene;
    int cLevel;
};

class SpaWayOut : public SpaLevel, public ::testing::WithParamInterface<WayOut> {};

TEST_P(SpaWayOut, LeadsOnFromTheLevel) {
    runUntil(entered_ + 3.1);
    settings::cLevel.set(2);
    Node* pressed = GetParam().next ? static_cast<Node*>(level().nextButton()) : level().homeButton();
    tap(runner::Runner::worldCentre(pressed));
    advance(1.0);
    EXPECT_EQ(runningLayer()->typeName(), GetParam().scene);
    EXPECT_EQ(settings::cLevel.get(), GetParam().cLevel);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SpaWayOut,
                         ::testing::Values(WayOut{"NextWritesSixAndStartsLevelSeven", true, "GamePlaySceneHairStyle", 6},
                                           WayOut{"HomeLeadsToTheLevelMap", false, "GamePlaySceneSelection", 2}),
                         [](const ::testing::TestParamInfo<WayOut>& p) { return p.param.name; });

// --- the node trees ----------------------------------------------------------------------

// The tools drive these opacities; a key in any of the level's animations would undo
// the player's strokes.
TEST(SpaNodeTrees, NoAnimationKeysTheOpacitiesTheToolsDrive) {
    for (const char* file : {"spa.csb", "g_spa.csb", "spaBtn.csb", "hearts.csb", "indication.csb"}) {
        std::string path = std::string(LOOM_ASSET_PACK) + "/scenes/" + file;
        json_error_t err;
        json_t* doc = json_load_file(path.c_str(), 0, &err);
        ASSERT_NE(doc, nullptr) << path << ": " << err.text;
        // json_object_get() returns null for a null object, so the nested lookups need no checks:
        // a missing timeline, track or node simply counts as having no opacity key.
        json_t* tracks = json_object_get(json_object_get(doc, "timeline"), "tracks");
        for (const char* node : {"mask", "faceDrop", "paste", "polish", "dirt", "dark"}) {
            EXPECT_EQ(json_object_get(json_object_get(tracks, node), "opacity"), nullptr) << file << " keys " << node;
        }
        // The tracks are borrowed from doc, so this one release frees the whole tree and has to
        // come after the last lookup.
        json_decref(doc);
    }
}
