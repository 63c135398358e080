// Levels 8 and 9, the two free picker screens, played in the process on the virtual
// clock: what both share (arrows that wrap, the page kept across categories, the capture
// button after the first pick, a failed photo, picks in the air, a banner-shrunk layer,
// which touches are refused) as tables over both levels, then each level's own landing.

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>

#include "app/Settings.h"
#include "engine/core/random.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/support/game_fixture.h"
#include "game/support/level_test.h"
#include "game/support/level_touch.h"
#include "levels/dress-up/GamePlaySceneDressUp.h"
#include "levels/make-up/GamePlaySceneMakeUp.h"

using namespace loom;
using namespace loom::testing;

namespace {
// The step the waits are reckoned in: two are added to a flight to be past its landing, and a few
// taken off to stop before it.
constexpr double kFrame = 1.0 / 30.0;
constexpr double kFlight = 0.7;

// What differs between the two levels for the shared tests: a name for the test's title, the
// scene's maker and a path prefix. One parameter of this type runs a test on either level.
struct Screen {
    const char* name;
    Scene* (*create)();
    // Where a script finds the category buttons.
    const char* buttons;
};

const Screen kMakeUp{"MakeUp", &GamePlaySceneMakeUp::createScene, ""};
const Screen kDressUp{"DressUp", &GamePlaySceneDressUp::createScene, "btn_grid/"};

// The thumbnails are found by number, which the grid works out from category, page and slot, so
// the tests do not depend on how the numbers are laid out.
std::string thumb(int category, int page, int slot) {
    return "grid/#" + std::to_string(ItemGrid::address(category, page, slot));
}

// Gives an empty string for a null node, one that is no sprite, or a sprite without a texture, so
// a failed lookup ends as a failed comparison, not a crash.
std::string textureOf(Node* node) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    return sprite && sprite->texture() ? sprite->texture()->source() : "";
}

// How many touch-downs of the trace were claimed and refused.
int downs(const TraceCapture& trace, bool claimed) {
    int n = 0;
    for (const std::string& line : trace.of("touch")) {
        if (line.find("\"phase\":\"down\"") == std::string::npos) continue;
        bool c = line.find("\"claimed\":true") != std::string::npos;
        if (c == claimed) ++n;
    }
    return n;
}

class PickerScreen : public GameTest {
protected:
    // Returns nothing because the ASSERT macros need a void function; a failure here ends open()
    // but not the code that called it. It must run before level(), grid() and the tap helpers,
    // which use what it sets.
    void open(const Screen& screen) {
        screen_ = &screen;
        runFirst(screen.create());
        level_ = dynamic_cast<SceneFrame*>(runningLayer());
        ASSERT_NE(level_, nullptr);
        // The exit dialog's gate opens 3 s after entry; the intro is over by then.
        advance(3.1);
        ASSERT_TRUE(level_->isSceneTouchEnable());
    }

    SceneFrame& level() { return *level_; }
    ItemGrid& grid() { return *level_->itemGrid(); }
    // For category 3 this gives "btn_3" on level 8 and "btn_grid/btn_3" on level 9.
    std::string button(int category) const { return screen_->buttons + std::string("btn_") + std::to_string(category); }

    void openCategory(int category) {
        tap(centreOf(button(category)));
        advance(0.4);  // "gridIn" has slid the picker in
    }
    void pick(int category, int page, int slot) { tap(centreOf(thumb(category, page, slot))); }
    void arrow(const char* which) { tap(centreOf(std::string("grid/") + which)); }
    bool shown(int category, int page, int slot) { return nodeAtPath(thumb(category, page, slot)) != nullptr; }
    // Uses the button's position and not its box, because the button starts at scale 0. A position
    // is in the parent's space, so the button has to be a direct child of the level.
    Vec2 capturePoint() { return level_->toWorldSpace(level_->captureButton()->position()); }

    const Screen* screen_ = nullptr;
    SceneFrame* level_ = nullptr;
};

class BothScreens : public PickerScreen, public ::testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        open(GetParam());
    }
};

std::string screenName(const ::testing::TestParamInfo<Screen>& info) { return info.param.name; }

// --- what both screens share ------------------------------------------------------------------

struct Flip {
    const char* name;
    // Pressed in this order, starting from page 0. The two names differ in their capitals,
    // "arrowup" and "arrowDown".
    std::vector<const char*> arrows;
    int page;
};

class ArrowsWrap : public PickerScreen, public ::testing::WithParamInterface<std::tuple<Screen, Flip>> {};

TEST_P(ArrowsWrap, EachFlipShowsThePageItNames) {
    GameTest::SetUp();
    auto [screen, flip] = GetParam();
    open(screen);
    openCategory(2);
    for (const char* a : flip.arrows) arrow(a);
    EXPECT_EQ(grid().page(), flip.page);
    for (int s = 0; s < GamePlaySceneMakeUp::kSlots; ++s) {
        EXPECT_TRUE(shown(2, flip.page, s)) << "slot " << s;
        // There are two pages, so 1 - page is the other one; up from 0 gives 1, and up again wraps
        // to 0.
        EXPECT_FALSE(shown(2, 1 - flip.page, s)) << "slot " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flips, ArrowsWrap,
    ::testing::Combine(::testing::Values(kMakeUp, kDressUp),
                       ::testing::Values(Flip{"UpFromPage0", {"arrowup"}, 1}, Flip{"UpFromPage1", {"arrowup", "arrowup"}, 0},
                                         Flip{"DownFromPage0", {"arrowDown"}, 1},
                                         Flip{"UpThenDown", {"arrowup", "arrowDown"}, 0})),
    [](const auto& param) { return std::string(std::get<0>(param.param).name) + std::get<1>(param.param).name; });

TEST_P(BothScreens, ThePageIsKeptAcrossCategories) {
    openCategory(0);
    arrow("arrowup");
    openCategory(1);
    EXPECT_EQ(grid().category(), 1);
    EXPECT_TRUE(shown(1, 1, 0));
    EXPECT_FALSE(shown(1, 0, 0));
    EXPECT_FALSE(shown(0, 1, 0)) << "the other category's page is hidden";
}

// The picker's panel, its arrows and its six shown thumbnails lie wholly on the screen once
// slid in, and wholly off it once slid out.
TEST_P(BothScreens, TheSlidInPickerLiesWhollyOnScreenAndTheSlidOutOneWhollyOff) {
    const Rect screen{0.0f, 0.0f, 640.0f, 960.0f};
    auto onScreen = [&](Node* node) {
        Rect box = level().boxInLayer(node);
        return box.minX() >= screen.minX() && box.maxX() <= screen.maxX() && box.minY() >= screen.minY() &&
               box.maxY() <= screen.maxY();
    };
    openCategory(2);
    advance(0.3);
    std::vector<Node*> parts{grid().upArrow(), grid().downArrow()};
    for (Node* child : grid().picker()->children()) {
        if (child->isVisible()) parts.push_back(child);
    }
    for (Node* part : parts) EXPECT_TRUE(onScreen(part)) << part->name() << " tag " << part->tag();

    pick(2, 0, 1);
    advance(1.0);
    float right = level().boxInLayer(grid().picker()).maxX();
    // Here hidden children count too. The largest right edge of them all must not pass 0, so the
    // whole picker has gone off to the left.
    for (Node* child : grid().picker()->children()) right = std::max(right, level().boxInLayer(child).maxX());
    EXPECT_LE(right, 0.0f) << "\"gridOut\" leaves part of the picker on screen";
}

TEST_P(BothScreens, ACategoryPressStopsEffectsPerShownThumbnailAndThenSaysSelection) {
    audio().clearCalls();
    tap(centreOf(button(3)));
    int stops = 0;
    for (const AudioCall& c : audio().calls()) stops += c.op == "stopAllEffects";
    // One stop for each of the six slots. The selection sound must be the last call, since a stop
    // after it would cut it off.
    EXPECT_EQ(stops, GamePlaySceneMakeUp::kSlots);
    ASSERT_FALSE(audio().calls().empty());
    EXPECT_EQ(audio().calls().back().op, "playEffect");
    EXPECT_EQ(audio().calls().back().sound.name, "selection.mp3");
}

TEST_P(BothScreens, CategoriesAndArrowsAreRefusedAndPicksAndTheRestClaimed) {
    int refused = downs(trace, false);
    int claimed = downs(trace, true);
    openCategory(0);
    arrow("arrowup");
    arrow("arrowDown");
    // One category press and two arrows make three. Refused says that the touch was not claimed,
    // not that it had no effect: the presses still act, and up then down leaves page 0 in view for
    // the pick.
    EXPECT_EQ(downs(trace, false) - refused, 3);
    pick(0, 0, 1);
    tap({320.0f, 40.0f});  // nothing there
    EXPECT_EQ(downs(trace, true) - claimed, 2);
}

TEST_P(BothScreens, TheCaptureButtonTakesScaleOneFromThePickNotBeforeAndNotFromTheLanding) {
    Node* capture = level().captureButton();
    EXPECT_EQ(capture->scaleX(), 0.0f);
    EXPECT_TRUE(capture->isVisible()) << "it shows as soon as its scale becomes 1";
    // The button is already visible at scale 0, so the scale alone keeps this tap from it; an open
    // gate and no camera sound prove the miss.
    tap(capturePoint());
    EXPECT_TRUE(level().isSceneTouchEnable()) << "a capture button at scale 0 cannot be hit";
    EXPECT_EQ(timesPlayed(audio(), "sounds/camera.mp3"), 0);
    openCategory(4);
    pick(4, 0, 2);
    // Read right after the pick, well before the flight of 0.7 s is over, so the landing cannot be
    // what set it.
    EXPECT_EQ(capture->scaleX(), 1.0f);
    EXPECT_EQ(capture->scaleY(), 1.0f);
}

TEST_P(BothScreens, AFailedPhotoBringsTheButtonsAtOnceAndTheGateAndPickerAfterAFifthOfASecond) {
    openCategory(1);
    pick(1, 0, 0);
    advance(1.0);
    tap(capturePoint());  // nothing draws in this run: the capture fails
    EXPECT_FALSE(level().isSceneTouchEnable());
    EXPECT_EQ(timesPlayed(audio(), "sounds/camera.mp3"), 1);
    EXPECT_EQ(timesPlayed(audio(), "sounds/completion.mp3"), 1);
    frames(2);  // the capture completes after its frame
    EXPECT_TRUE(level().homeButton()->isVisible());
    EXPECT_TRUE(level().nextButton()->isVisible());
    EXPECT_TRUE(level().captureButton()->isVisible());
    for (int c = 0; c < 5; ++c) EXPECT_TRUE(ItemGrid::effectivelyVisible(grid().categoryButton(c))) << c;
    EXPECT_FALSE(grid().picker()->isVisible());
    // The buttons are back already, but the gate and the picker wait a further 0.2 s; the extra
    // frame below puts the check past that point.
    EXPECT_FALSE(level().isSceneTouchEnable());
    advance(0.2 + kFrame);
    EXPECT_TRUE(level().isSceneTouchEnable());
    EXPECT_TRUE(grid().picker()->isVisible());
    EXPECT_FALSE(level().isLeaving());
    // And the screen goes on.
    openCategory(2);
    EXPECT_TRUE(shown(2, 0, 0));
}

TEST_P(BothScreens, TwoPicksInTheAirLandEachOnItsOwnTargetWithItsOwnImage) {
    openCategory(1);
    pick(1, 0, 3);
    // The category changes while item 3 is in the air, so the first flight has to keep its own
    // target and image and not go by the current category at landing.
    tap(centreOf(button(2)));  // the gate stays open in flight
    advance(2 * kFrame);
    pick(2, 0, 5);
    advance(kFlight + 2 * kFrame);
    EXPECT_TRUE(endsWith(textureOf(grid().target(1)), "item_1/3.png")) << textureOf(grid().target(1));
    EXPECT_TRUE(endsWith(textureOf(grid().target(2)), "item_2/5.png")) << textureOf(grid().target(2));
    EXPECT_TRUE(grid().target(1)->isVisible());
    EXPECT_TRUE(grid().target(2)->isVisible());
}

TEST_P(BothScreens, OnABannerShrunkLayerTheCopyLandsOnTheTargetsPlace) {
    level().setAnchor({0.0f, 0.0f});
    level().setScaleY(0.9f);
    openCategory(3);
    Node* target = grid().target(3);
    // The copy flies as a child of the layer, while the target has a parent of its own, so the
    // target's place goes through world space into the layer's, where the two can be compared.
    Vec2 place = level().toNodeSpace(target->parent()->toWorldSpace(target->position()));
    // The copy takes off in the frame of the press.
    Vec2 at = centreOf(thumb(3, 0, 0));
    touch(0, at);
    // Read between the two touches, since the flight is timed from this frame: 0.7 - 1/30, about
    // 0.667 s later, the copy is a frame short of landing.
    double launched = now();
    touch(2, at);
    Ref<Sprite> copy;  // held: the copy leaves the layer when it lands
    for (Node* child : level().children()) {
        if (endsWith(textureOf(child), "item_3/0.png")) copy = dynamic_cast<Sprite*>(child);
    }
    ASSERT_TRUE(copy);
    // A frame before it lands.
    advanceTo(launched + kFlight - kFrame);
    ASSERT_NE(copy->parent(), nullptr) << "the copy left before it landed";
    // Two units are allowed because the copy is still moving; the sparkle below is set at the
    // final point and must match to 0.01.
    EXPECT_NEAR(copy->position().x, place.x, 2.0f);
    EXPECT_NEAR(copy->position().y, place.y, 2.0f);
    advance(2 * kFrame);
    auto* sparkle = particlesFrom(&level(), "particles/dressSparkle.plist");
    ASSERT_NE(sparkle, nullptr);
    EXPECT_NEAR(sparkle->position().x, place.x, 0.01f);
    EXPECT_NEAR(sparkle->position().y, place.y, 0.01f);
    EXPECT_TRUE(sparkle->isActive());
}

TEST_P(BothScreens, AHiddenThumbnailCannotBePickedThoughItsBoxHoldsTheTouch) {
    openCategory(0);
    Vec2 page0 = centreOf(thumb(0, 0, 2));
    arrow("arrowup");
    audio().clearCalls();
    tap(page0);  // page 1's slot 2 lies there: it is that one that flies
    EXPECT_EQ(timesPlayed(audio(), "selectitem.mp3"), 1);
    advance(kFlight + 2 * kFrame);
    // With six slots to a page, page 1's slot 2 is item 6 + 2 = 8.
    EXPECT_TRUE(endsWith(textureOf(grid().target(0)), "item_0/8.png")) << textureOf(grid().target(0));
}

TEST_P(BothScreens, NextWritesItsLevelAndLeaves) {
    tap(centreOf("next"));
    EXPECT_TRUE(level().isLeaving());
    // Checked without a further wait: the level number is written at the press, not when the next
    // screen comes.
    EXPECT_EQ(settings::cLevel.get(), std::string(GetParam().name) == "MakeUp" ? 8 : 9);
}

INSTANTIATE_TEST_SUITE_P(Levels, BothScreens, ::testing::Values(kMakeUp, kDressUp), screenName);

// --- level 8 -------------------------------------------------------------------------------------

class MakeUpLevel : public PickerScreen {
protected:
    void SetUp() override {
        GameTest::SetUp();
        open(kMakeUp);
    }
    GamePlaySceneMakeUp& makeUp() { return static_cast<GamePlaySceneMakeUp&>(level()); }
};

TEST_F(MakeUpLevel, BlushEyeColourAndEyelidsWaitHiddenLipsAndLensesShow) {
    // Indexed by category: the targets at 1 and 2 show from the start, those at 0, 3 and 4 are
    // hidden.
    const bool visible[] = {false, true, true, false, false};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(makeUp().faceTarget(c)->isVisible(), visible[c]) << c;
}

TEST_F(MakeUpLevel, ALandingSpeaksShowsTheItemBurstsAndTheGirlReactsWhileSheBreathes) {
    openCategory(0);
    pick(0, 0, 4);  // the down's frame and the up's: the flight is a frame old
    // A flight lasts 21 frames. This one is a frame old, and 0.7 s less three frames brings it to
    // frame 19; the two frames after the check take it to the landing at 21.
    advance(kFlight - 3 * kFrame);
    EXPECT_FALSE(makeUp().faceTarget(0)->isVisible()) << "not before the landing";
    audio().clearCalls();
    advance(2 * kFrame);
    Sprite* blush = makeUp().faceTarget(0);
    EXPECT_TRUE(blush->isVisible());
    EXPECT_TRUE(endsWith(textureOf(blush), "Makeup/item_0/4.png")) << textureOf(blush);
    // Which of the four lines is spoken may vary, so the sum is checked: one line, and no second
    // one.
    int spoken = 0;
    for (int n = 0; n < 4; ++n) spoken += timesPlayed(audio(), "dress-up/ex_" + std::to_string(n) + ".mp3");
    EXPECT_EQ(spoken, 1);
    EXPECT_TRUE(makeUp().explosion()->isActive());
    std::string act = makeUp().girlAction()->currentAnimation();
    EXPECT_TRUE(act == "ani_0" || act == "ani_1") << act;
    // Breathing runs on a timeline of its own, so the girl's reaction does not replace it.
    EXPECT_EQ(makeUp().girlIdle()->currentAnimation(), "breathing");
    // The blush stays for the visit.
    openCategory(1);
    pick(1, 0, 0);
    advance(kFlight + 2 * kFrame);
    EXPECT_TRUE(blush->isVisible());
}

// --- level 9 -------------------------------------------------------------------------------------

class DressUpLevel : public PickerScreen {
protected:
    // Does not open the screen, unlike level 8's: some tests must seed the draws or run the clock
    // themselves first, so each opens its own.
    void SetUp() override { GameTest::SetUp(); }
    GamePlaySceneDressUp& dressUp() { return static_cast<GamePlaySceneDressUp&>(level()); }
};

TEST_F(DressUpLevel, ShoesChangeBothShoesEachFromItsOwnFlightsIndex) {
    open(kDressUp);
    Sprite* right = dressUp().slot(GamePlaySceneDressUp::kShoes);
    Sprite* left = dressUp().leftShoe();
    ASSERT_NE(left, right);
    openCategory(4);
    pick(4, 0, 1);
    // The first pick slid the picker out, so the category is opened again for the second.
    tap(centreOf(button(4)));
    advance(2 * kFrame);
    arrow("arrowup");
    pick(4, 1, 4);  // item 10, in the air with item 1
    // Item 10 is page 1's slot 4, 6 + 4. The first flight, started several frames earlier, is over
    // at this point while the second is not, so both shoes still show item 1; eight more frames
    // land item 10.
    advance(kFlight - 5 * kFrame);
    EXPECT_TRUE(endsWith(textureOf(right), "DressUp/item_4/1.png")) << textureOf(right);
    EXPECT_TRUE(endsWith(textureOf(left), "DressUp/item_4/left_shoe/1.png")) << textureOf(left);
    advance(8 * kFrame);
    EXPECT_TRUE(endsWith(textureOf(right), "DressUp/item_4/10.png")) << textureOf(right);
    EXPECT_TRUE(endsWith(textureOf(left), "DressUp/item_4/left_shoe/10.png")) << textureOf(left);
    EXPECT_TRUE(right->isVisible());
    EXPECT_TRUE(left->isVisible());
}

TEST_F(DressUpLevel, ThePurseShowsWhenOneLands) {
    open(kDressUp);
    Sprite* purse = dressUp().slot(0);
    EXPECT_FALSE(purse->isVisible());
    openCategory(0);
    pick(0, 0, 0);
    advance(kFlight + 2 * kFrame);
    EXPECT_TRUE(purse->isVisible());
}

// Each category's reaction: the hearts, the girl's own move, or nothing.
struct Reaction {
    int category;
    const char* girl;
};

class DressUpReaction : public DressUpLevel, public ::testing::WithParamInterface<Reaction> {};

TEST_P(DressUpReaction, IsTheHeartsTheGirlsOwnMoveOrNothing) {
    Reaction r = GetParam();
    // Several seeds, so each of the three draws comes up.
    bool seen[3] = {false, false, false};
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // Ends the game that the framework or the last round set up, so that each seed plays a
        // fresh one; the framework tears down the final one. The seed goes in before open(), ahead
        // of the screen's draws.
        TearDown();
        GameTest::SetUp();
        Random::seed(seed);
        open(kDressUp);
        openCategory(r.category);
        pick(r.category, 0, 0);
        advance(kFlight + 2 * kFrame);
        bool hearts = dressUp().heartsTimeline()->currentAnimation() == "ani";
        std::string girl = dressUp().girlTimeline()->currentAnimation();
        bool moved = girl != "breathing";
        EXPECT_FALSE(hearts && moved) << "one reaction, not two";
        if (moved) {
            EXPECT_EQ(girl, r.girl);
        }
        // Entry 0 notes the hearts, 1 the girl's move, 2 neither; all three must turn up within
        // the twelve seeds.
        seen[hearts ? 0 : moved ? 1 : 2] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

INSTANTIATE_TEST_SUITE_P(Categories, DressUpReaction,
                         ::testing::Values(Reaction{0, "ani_2"}, Reaction{1, "ani_2"}, Reaction{2, "ani_1"},
                                           Reaction{3, "ani_2"}, Reaction{4, "ani_0"}),
                         [](const auto& param) { return "Category" + std::to_string(param.param.category); });

TEST_F(DressUpLevel, ACategoryOpenedJustBeforeTheButtonsBounceStaysOpen) {
    runFirst(GamePlaySceneDressUp::createScene());
    level_ = dynamic_cast<SceneFrame*>(runningLayer());
    // open() is not used, as its wait of 3.1 s would run past the bounce; what it sets has to be
    // set here for the tap helpers.
    screen_ = &kDressUp;
    ASSERT_NE(level_, nullptr);
    // In the game the gate opens 2.5 s after the fade; the fixture's first scene has no
    // fade, so the gate is opened where it would be.
    double ready = now();
    advanceTo(ready + 2.55);
    level().enableSceneTouch();
    tap(centreOf(button(1)));
    EXPECT_EQ(dressUp().rootTimeline()->currentAnimation(), "gridIn");
    advance(0.5);
    EXPECT_EQ(dressUp().rootTimeline()->currentAnimation(), "gridIn") << "no \"btns\" after it";
    EXPECT_EQ(dressUp().girlTimeline()->currentAnimation(), "breathing");
    EXPECT_TRUE(shown(1, 0, 0));
    EXPECT_EQ(grid().picker()->position().x, 0.0f) << "wholly slid in";
}

TEST_F(DressUpLevel, ThePhotoHidesTheButtonBarAndItComesBackWithTheButtons) {
    open(kDressUp);
    openCategory(3);
    pick(3, 0, 1);
    advance(1.0);
    // The capture button's action, seen before the capture completes.
    level().captureAction();
    // Checked before any frame passes; two frames later the capture has failed and the bar is
    // back.
    EXPECT_FALSE(dressUp().buttonBar()->isVisible());
    EXPECT_FALSE(grid().picker()->isVisible());
    frames(2);  // the capture has failed: the bar is back at once, the picker later
    EXPECT_TRUE(dressUp().buttonBar()->isVisible());
    EXPECT_FALSE(grid().picker()->isVisible());
}

}  // namespace
