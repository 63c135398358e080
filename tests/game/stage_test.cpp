// Level 10, played in the process: every phase opens at its time after the step before,
// the decoration's flights hold the gate, the rings follow the finger (also on a
// banner-shrunk layer) and go back when let go off the hands, objects tapped out of
// turn only show the click burst, and the game ends on the panel's photo.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/Settings.h"
#include "engine/core/diagnostics.h"
#include "engine/core/director.h"
#include "engine/files/file_system.h"
#include "engine/particles/particle_system.h"
#include "engine/render/recording_renderer.h"
#include "engine/render/render_service.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "flow/GamePlaySceneSnapShot.h"
#include "flow/LevelUp.h"
#include "support/render_fixture.h"
#include "game/support/level_test.h"
#include "levels/stage/GamePlaySceneStage.h"

using namespace loom;
using namespace loom::testing;

namespace {

// Thumbnails are named category * 100 + slot, so category 2, slot 3 is "grid/#203".
std::string thumb(int category, int slot) { return "grid/#" + std::to_string(category * 100 + slot); }
std::string categoryButton(int c) { return "btn" + std::to_string(c); }

// The helpers play the level up to a phase by calling the one for the phase before and waiting
// slightly longer than its delay, so 3.1 s stands for a phase that opens after 3.0 s.
// EveryPhaseOpensAtItsTimeAfterTheStepBefore measures those delays; when one of them grows, the
// matching wait has to grow too. gameEnd() therefore runs through the gate, decoration, rings,
// balloons and dishes in turn.
class StageLevel : public LevelTest<GamePlaySceneStage> {
protected:
    // Drags from `from` to `to` in `moves` steps, then lifts (or cancels) there.
    double dragTo(Vec2 from, Vec2 to, int moves = 10, int endPhase = 2) {
        // Phase 0 is the touch down, 1 a move, 2 the lift and 3 a cancel. With 5 moves the finger
        // goes a fifth of the way each time, so the last move already stands on `to`; the time
        // returned is that move's, before the touch ends.
        touch(0, from);
        for (int i = 1; i <= moves; ++i) touch(1, from + (to - from) * (static_cast<float>(i) / moves));
        double t = now();
        touch(endPhase, to);
        return t;
    }

    // --- the level up to each phase --------------------------------------------------------
    void gateOpen() { runUntil(entered_ + 3.1); }
    // One item of category c, slot n, landed and settled.
    void decorate(int c, int n) {
        // The category comes first because the thumbnails of other categories are hidden. 1.3 s
        // covers the 0.75 s by which the item has landed and the 0.5 s after it during which the
        // gate stays closed.
        tapAt(categoryButton(c));
        tapAt(thumb(c, n));
        advance(1.3);
    }
    void ringsReady() {
        gateOpen();
        // At least one item has to land first: until then the tick has scale 0 and cannot be
        // tapped.
        decorate(0, 2);
        tapAt("grid/tick");
        advance(3.1);
    }
    // Drags ring k onto the hands; returns the time of the move that put it on.
    double putOn(int k) {
        Vec2 from = centreOf(k == 0 ? "ringBg/r1" : "ringBg/r2");
        Vec2 to = centreOf("rect");
        touch(0, from);
        // -1 means not yet on. The ring must be ready when this is called, since ringReady(k)
        // turning false is the sign that it was put on. The first such move sets the time and
        // later moves leave it alone, so the next delay is counted from the contact and not from
        // the lift.
        double on = -1.0;
        for (int i = 1; i <= 10; ++i) {
            touch(1, from + (to - from) * (static_cast<float>(i) / 10));
            if (on < 0.0 && !level().ringReady(k)) on = now();
        }
        touch(2, to);
        EXPECT_GE(on, 0.0) << "ring " << k + 1 << " was not put on";
        return on;
    }
    void balloonsReady() {
        ringsReady();
        putOn(0);
        advance(2.1);
        putOn(1);
        advance(4.1);
    }
    void spoonReady() {
        balloonsReady();
        // The machine is ready again 2 s after a fill, but the spoon needs 4 s after the third:
        // the loop's last 2.05 s and the 2.05 s after it make 4.1 s.
        for (int n = 0; n < 3; ++n) {
            tapAt("balloonMachine");
            advance(2.05);
        }
        advance(2.05);
    }
    // The orange eaten, `lastWait` s before the tap that would come next.
    void giftReady(double lastWait = 5.1) {
        spoonReady();
        // The dishes open one another in this order, so the order of the rows matters. Each wait
        // is just above the delay to the next dish; the orange's is the caller's, so a test can
        // stop before the gift is ready, as GiftComing does with 4.0 of the 5 s.
        const struct {
            const char* node;
            double wait;
        } dishes[] = {{"spoon", 3.1}, {"cake", 2.2}, {"sandwich", 2.1}, {"burger", 2.1}, {"orange1", lastWait}};
        for (const auto& d : dishes) {
            tapAt(d.node);
            advance(d.wait);
        }
    }
    void gameEnd() {
        giftReady();
        tapAt("box1");
        advance(1.05);
    }

    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }
    // With this renderer in place the snap can report a successful capture without an off-screen
    // SDL renderer.
    void drawFrames() { RenderService::instance().setRenderer(std::make_shared<RecordingRenderer>()); }
};

}  // namespace

// --- the phases ------------------------------------------------------------------------

TEST_F(StageLevel, EveryPhaseOpensAtItsTimeAfterTheStepBefore) {
    GamePlaySceneStage& l = level();
    // The exit dialog holds the gate for the level's first 3 s; the buttons come at 2 s.
    expectOpens(entered_, 3.0, [] { return settings::touchState.get(); }, "the gate");
    EXPECT_EQ(timesAnimated("btnIn"), 1);

    decorate(1, 4);
    double t = tapAt("grid/tick");
    EXPECT_TRUE(l.decorationDone());
    EXPECT_EQ(l.itemGrid()->picker()->position(), (Vec2{1000.0f, 320.0f}));
    expectOpens(t, 3.0, [&] { return l.ringReady(0); }, "ring 1");

    t = putOn(0);
    EXPECT_FALSE(l.ringReady(0));
    expectOpens(t, 2.0, [&] { return l.ringReady(1); }, "ring 2");

    t = putOn(1);
    expectOpens(t, 4.0, [&] { return l.balloonReady(0); }, "balloon 1");
    t = tapAt("balloonMachine");
    expectOpens(t, 2.0, [&] { return l.balloonReady(1); }, "balloon 2");
    t = tapAt("balloonMachine");
    expectOpens(t, 2.0, [&] { return l.balloonReady(2); }, "balloon 3");
    t = tapAt("balloonMachine");
    expectOpens(t, 4.0, [&] { return l.dishReady(GamePlaySceneStage::kSpoon); }, "the spoon");

    const struct {
        const char* node;
        GamePlaySceneStage::Dish next;
        double after;
    } chain[] = {{"spoon", GamePlaySceneStage::kCake, 3.0},     {"cake", GamePlaySceneStage::kSandwich, 2.15},
                 {"sandwich", GamePlaySceneStage::kBurger, 2.0}, {"burger", GamePlaySceneStage::kOrange, 2.0},
                 {"orange1", GamePlaySceneStage::kGift, 5.0}};
    for (const auto& step : chain) {
        t = tapAt(step.node);
        expectOpens(t, step.after, [&] { return l.dishReady(step.next); }, step.node);
    }
    t = tapAt("box1");
    expectOpens(t, 1.0, [&] { return l.levelUpPanel() != nullptr; }, "the game-end panel");
    EXPECT_EQ(timesAnimated("popInGame"), 1);
    EXPECT_EQ(timesAnimated("popInLevel"), 0);
    // Everything the level names is in the asset pack.
    for (const AssetMiss& m : Diagnostics::misses()) ADD_FAILURE() << Diagnostics::kindName(m.kind) << " " << m.what;
}

// --- the decoration --------------------------------------------------------------------

TEST_F(StageLevel, APickFliesToItsTargetBehindAClosedGateAndLeavesThePickerOpen) {
    gateOpen();
    tapAt(categoryButton(2));
    ItemGrid& grid = *level().itemGrid();
    EXPECT_TRUE(grid.picker()->isVisible());
    // Only the door's six show once the category sorts them.
    for (int c = 0; c < GamePlaySceneStage::kCategories; ++c) {
        for (int n = 0; n < GamePlaySceneStage::kItems; ++n) EXPECT_EQ(grid.thumbnail(c, 0, n)->isVisible(), c == 2);
    }
    EXPECT_EQ(level().tick()->scale(), 0.0f);

    tapAt(thumb(2, 3));
    EXPECT_EQ(level().lastAppliedPath(), "stage/item_2/3.png");
    EXPECT_EQ(timesPlayed(audio(), "applyItem.mp3"), 1);
    EXPECT_EQ(timesPlayed(audio(), "pick.mp3"), 1);
    // The gate closes with the pick itself and stays closed during the flight, which is why the
    // category press below changes neither the category nor the count of effects.
    EXPECT_FALSE(settings::touchState.get());

    // In flight a category press is refused.
    int before = effects();
    tapAt(categoryButton(0));
    EXPECT_EQ(grid.category(), 2);
    EXPECT_EQ(effects(), before);

    // The item has landed by now: the door shows the picked file and the landing sound has played.
    // The gate and the tick need another 0.5 s, so both are there 0.75 + 0.5 = 1.25 s after the
    // pick.
    advance(0.75);
    auto* door = dynamic_cast<Sprite*>(level().decorationTarget(2));
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->isVisible());
    EXPECT_TRUE(endsWith(door->texture()->source(), "stage/item_2/3.png"));
    EXPECT_EQ(timesPlayed(audio(), "treatment_board.mp3"), 1);
    EXPECT_FALSE(settings::touchState.get()) << "the gate stays closed for 0.5 s after the landing";
    EXPECT_EQ(level().tick()->scale(), 0.0f);

    advance(0.5);
    EXPECT_TRUE(settings::touchState.get());
    EXPECT_EQ(level().tick()->scale(), 1.0f);
    EXPECT_TRUE(grid.picker()->isVisible()) << "the picker stays open after a pick";
    EXPECT_TRUE(grid.thumbnail(2, 0, 3)->isVisible());
}

TEST_F(StageLevel, TheTickFiresOnceAndLeavesTheThumbnailsOutOfReachThoughTheButtonsStayLive) {
    gateOpen();
    tapAt("grid/tick");
    EXPECT_FALSE(level().decorationDone()) << "before any item lands the tick has scale 0";
    decorate(0, 1);
    // Kept from before the tap, because the tick leaves with the picker: the second tap has to hit
    // the place where it was.
    Vec2 tickAt = centreOf("grid/tick");
    tapAt("grid/tick");
    tap(tickAt);
    EXPECT_EQ(timesAnimated("btnOut"), 1);
    EXPECT_EQ(timesPlayed(audio(), "jump_1.mp3"), 1);
    EXPECT_FALSE(level().itemGrid()->picker()->isVisible());

    // A category press still opens the grid, now far off the screen.
    advance(1.0);
    Node* button = level().itemGrid()->categoryButton(3);
    tap(button->parent()->toWorldSpace(button->position()));
    EXPECT_EQ(level().itemGrid()->category(), 3);
    EXPECT_TRUE(level().itemGrid()->picker()->isVisible());
    tap(Vec2{288.54f, 90.0f});
    // Still the one from decorate(): the tap did not reach a thumbnail although the picker is
    // visible again.
    EXPECT_EQ(timesPlayed(audio(), "applyItem.mp3"), 1);
}

// --- the rings ---------------------------------------------------------------------------

TEST_F(StageLevel, ARingIsPutOnWhenItsBoxMeetsTheHandsAndShowsOnTheBoysHand) {
    ringsReady();
    Node* r1 = level().ring(0);
    Node* rect = nodeAtPath("rect");
    // Just below the hands the ring's box does not reach them yet.
    Vec2 below{rect->boundingBox().center().x, rect->boundingBox().origin.y - 40.0f};
    int whooshes = timesPlayed(audio(), "whooshOut.mp3");
    touch(0, centreOf("ringBg/r1"));
    touch(1, below);
    EXPECT_TRUE(level().ringDragging(0));
    EXPECT_EQ(r1->parent()->toWorldSpace(r1->position()), below);
    // 15 up leaves the finger still 25 below the hands' lower edge, yet the ring's box reaches
    // them: the boxes decide, and the finger need not be on the hands. The ring goes on during the
    // move, before any lift.
    touch(1, below + Vec2{0.0f, 15.0f});
    EXPECT_FALSE(level().ringDragging(0));
    EXPECT_FALSE(level().ringReady(0));
    EXPECT_FALSE(r1->isVisible());
    EXPECT_EQ(nodeAtPath("ringBg/boyHnd/boyRing")->opacity(), 255);
    EXPECT_EQ(nodeAtPath("handBoyIndi")->opacity(), 0);
    EXPECT_EQ(timesPlayed(audio(), "when-wear-ring.mp3"), 1);
    touch(2, below);
    EXPECT_EQ(timesPlayed(audio(), "whooshOut.mp3"), whooshes) << "no return once the ring is on";
}

// The parameter is the touch phase that ends the drag, 2 for a lift and 3 for a cancel; both must
// send the ring back the same way.
class StageRingLetGo : public StageLevel, public ::testing::WithParamInterface<int> {};

TEST_P(StageRingLetGo, OffTheHandsFliesBackInHalfASecondAndCanBeGrabbedAgain) {
    ringsReady();
    Node* r1 = level().ring(0);
    int whooshes = timesPlayed(audio(), "whooshOut.mp3");
    dragTo(centreOf("ringBg/r1"), Vec2{300.0f, 300.0f}, 5, GetParam());
    EXPECT_FALSE(level().ringDragging(0));
    EXPECT_TRUE(level().ringReady(0));
    EXPECT_EQ(timesPlayed(audio(), "whooshOut.mp3"), whooshes + 1);
    // 0.25 s is halfway through the return and 0.25 + 0.3 = 0.55 s is past its end, so the ring
    // must first be off its resting place and then exactly on it.
    advance(0.25);
    EXPECT_NE(r1->position(), GamePlaySceneStage::ringRest(0)) << "still on its way";
    advance(0.3);
    EXPECT_EQ(r1->position(), GamePlaySceneStage::ringRest(0));

    putOn(0);
    EXPECT_FALSE(level().ringReady(0));
    EXPECT_EQ(timesPlayed(audio(), "when-wear-ring.mp3"), 1);
}

INSTANTIATE_TEST_SUITE_P(UpAndCancel, StageRingLetGo, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param == 2 ? "Lifted" : "Cancelled"; });

TEST_F(StageLevel, ADragThatDoesNotStartOnTheRingPutsNothingOn) {
    ringsReady();
    // 60 below the ring's centre, the touch down misses it. The drag then ends on the hands, which
    // must not count since no ring was grabbed.
    Vec2 beside = centreOf("ringBg/r1") + Vec2{0.0f, -60.0f};
    dragTo(beside, centreOf("rect"));
    EXPECT_TRUE(level().ringReady(0));
    EXPECT_EQ(timesPlayed(audio(), "when-wear-ring.mp3"), 0);
    EXPECT_EQ(level().ring(0)->position(), GamePlaySceneStage::ringRest(0));
    // Ring 2 is not ready before ring 1 is on.
    dragTo(centreOf("ringBg/r2"), centreOf("rect"));
    EXPECT_EQ(timesPlayed(audio(), "when-wear-ring.mp3"), 0);
}

TEST_F(StageLevel, OnABannerShrunkLayerTheRingStaysUnderTheFinger) {
    ringsReady();
    // Anchored at its lower left corner and squeezed to 0.9, a layer at the screen's origin draws
    // local y = 500 at 450. A touch at 450 therefore has to be converted to 500 for the ring; used
    // as it is, it would put the ring at 405, away from the finger.
    level().setAnchor({0.0f, 0.0f});
    level().setScaleY(0.9f);
    Vec2 from = centreOf("ringBg/r1");
    Vec2 to = from + Vec2{40.0f, 30.0f};
    touch(0, from);
    EXPECT_TRUE(level().ringDragging(0));
    touch(1, to);
    Node* r1 = level().ring(0);
    Vec2 drawn = r1->parent()->toWorldSpace(r1->position());
    EXPECT_NEAR(drawn.x, to.x, 0.01f);
    EXPECT_NEAR(drawn.y, to.y, 0.01f);
}

// --- taps out of turn ---------------------------------------------------------------------

// Moments where an object is on the screen but not (or no longer) its step.
enum class Moment { MachineComing, AfterAFill, CakeEaten, CakeReady, GiftComing };

struct StageTapOutOfTurn {
    const char* name;
    Moment moment;
    const char* node;
};

class StageOutOfTurn : public StageLevel, public ::testing::WithParamInterface<StageTapOutOfTurn> {
protected:
    // The cases stop inside a delay or outside a dish's turn. The machine is tapped at 3.5 of 4 s
    // or at 1.0 of the 2 s after a fill; the cake 0.5 s after it was eaten, with the sandwich
    // still to come; the sandwich while it is the cake's turn.
    void bringTo(Moment m) {
        switch (m) {
            case Moment::MachineComing:
                ringsReady();
                putOn(0);
                advance(2.1);
                putOn(1);
                advance(3.5);  // the machine is in at +3, ready at +4
                return;
            case Moment::AfterAFill:
                balloonsReady();
                tapAt("balloonMachine");
                advance(1.0);
                return;
            case Moment::CakeEaten:
                spoonReady();
                tapAt("spoon");
                advance(3.1);
                tapAt("cake");
                advance(0.5);
                return;
            case Moment::CakeReady:
                spoonReady();
                tapAt("spoon");
                advance(3.1);
                return;
            case Moment::GiftComing:
                giftReady(4.0);  // the box is in at +3, "open-gifts.mp3" at +5
                return;
        }
    }
};

const StageTapOutOfTurn kOutOfTurn[] = {
    {"MachineBeforeBalloonOne", Moment::MachineComing, "balloonMachine"},
    {"MachineASecondAfterAFill", Moment::AfterAFill, "balloonMachine"},
    {"CakeTwice", Moment::CakeEaten, "cake"},
    {"SandwichBeforeItsTurn", Moment::CakeReady, "sandwich"},
    {"GiftBeforeOpenGifts", Moment::GiftComing, "box1"},
};

TEST_P(StageOutOfTurn, OnlyShowsTheClickBurst) {
    const StageTapOutOfTurn& row = GetParam();
    bringTo(row.moment);
    int before = effects();
    size_t anims = trace.of("anim").size();
    Vec2 at = centreOf(row.node);
    tapAt(row.node);
    EXPECT_EQ(effects(), before);
    EXPECT_EQ(trace.of("anim").size(), anims);
    EXPECT_EQ(clickBurst()->position(), at);
    EXPECT_EQ(level().levelUpPanel(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, StageOutOfTurn, ::testing::ValuesIn(kOutOfTurn),
                         [](const ::testing::TestParamInfo<StageTapOutOfTurn>& p) { return std::string(p.param.name); });

TEST_F(StageLevel, TheBalloonsFloatUpClearOfTheHomeAndSoundButtonsAndTheGarland) {
    spoonReady();
    // boundingBox() is in the parent's space, so boxes of nodes under different parents can be
    // compared only in world space. A node without a parent keeps its box, which needs no
    // conversion.
    auto worldBox = [](const Node* n) {
        Rect box = n->boundingBox();
        return n->parent() ? n->parent()->nodeToWorld().applyRect(box) : box;
    };
    Node* garland = nodeAtPath("deco");
    ASSERT_NE(garland, nullptr);
    const struct {
        const char* what;
        const Node* node;
    } others[] = {{"the home button", level().homeButton()}, {"the sound button", level().soundItem()},
                  {"the garland", garland}};
    for (const char* name : {"balloon1", "balloon2", "balloon3"}) {
        Node* balloon = nodeAtPath(name);
        ASSERT_NE(balloon, nullptr) << name;
        Rect box = worldBox(balloon);
        EXPECT_GT(box.minY(), 480.0f) << name << " did not float up";
        EXPECT_TRUE(box.minX() >= 0.0f && box.maxX() <= 640.0f && box.maxY() <= 960.0f) << name << " left the screen";
        for (const auto& o : others) {
            EXPECT_FALSE(box.intersectsRect(worldBox(o.node))) << name << " sits over " << o.what;
        }
    }
}

TEST_F(StageLevel, TheBalloonHandIsShakenOnceForAllThreeBalloons) {
    balloonsReady();
    Node* hand = nodeAtPath("balloonHand");
    EXPECT_TRUE(hand->isVisible());
    for (int n = 0; n < 2; ++n) {
        tapAt("balloonMachine");
        EXPECT_FALSE(hand->isVisible());
        advance(2.05);
        EXPECT_TRUE(hand->isVisible());
    }
    // The hand has been shown three times, at first and after each of two fills, yet one action
    // runs on it: showing it again must not add another shake.
    EXPECT_EQ(hand->runningActionCount(), 1u);
}

// --- the frame's buttons on the last level --------------------------------------------------

TEST_F(StageLevel, TheNextSpriteNeverReactsAndTheCaptureOnlyAsThePanelsButton) {
    gateOpen();
    tap(Vec2{580.0f, 860.0f});
    tap(Vec2{500.0f, 860.0f});
    EXPECT_EQ(timesPlayed(audio(), "sounds/camera.mp3"), 0);
    EXPECT_EQ(runningLayer(), &level());
    EXPECT_FALSE(Director::instance().inTransition());
    EXPECT_EQ(level().nextButton()->scale(), 0.0f);

    gameEnd();
    ASSERT_NE(level().levelUpPanel(), nullptr);
    EXPECT_EQ(level().captureButton(), level().levelUpPanel()->getCaptureBtn());
    advance(2.5);
    // The game-end panel offers no next.
    Node* next = nodeAtPath("next_btn");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->scale(), 0.0f);
}

TEST_F(StageLevel, DuringTheSnapTheHiddenPanelsHomeAndReplayDoNothingAndThePhotoSceneOpens) {
    drawFrames();
    gameEnd();
    advance(2.5);
    // Both places are noted while the panel is up, since the taps come after it has been hidden.
    Vec2 home = centreOf("home");
    Vec2 replay = centreOf("replay");
    tapAt("capture");
    EXPECT_FALSE(settings::touchState.get());
    EXPECT_FALSE(level().levelUpPanel()->isVisible());
    EXPECT_FALSE(level().captureButton()->isVisible());
    EXPECT_EQ(timesPlayed(audio(), "sounds/camera.mp3"), 1);
    advance(0.1);
    ASSERT_EQ(trace.of("capture").size(), 1u);
    EXPECT_NE(trace.of("capture")[0].find("\"ok\":true"), std::string::npos);
    EXPECT_EQ(timesAnimated("snap"), 1);

    int selections = timesPlayed(audio(), "sounds/selection.mp3");
    // The 4 is a marker that the taps on home and replay must leave alone, like the count of
    // selection sounds. The second that follows gives a scene change started by either tap time to
    // show.
    settings::cLevel.set(4);
    tap(home);
    tap(replay);
    advance(1.0);
    EXPECT_EQ(timesPlayed(audio(), "sounds/selection.mp3"), selections);
    EXPECT_EQ(settings::cLevel.get(), 4);
    EXPECT_EQ(runningLayer(), &level());

    // By the end of this wait 0.1 + 1.0 + 2.5 = 3.6 s have passed since the tap on capture; the
    // next 0.6 s let the fade to the photo scene finish.
    advance(2.5);
    advance(0.6);
    EXPECT_EQ(runningClass(), "GamePlaySceneSnapShot");
}

// --- the photo, end to end -----------------------------------------------------------------

namespace {

// Stays empty with size 0 when a file cannot be read, so the callers' check of the width catches a
// failed decode.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Uint32> pixels;  // RGBA8888
};

Picture decode(const std::string& file) {
    Picture p;
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (!loaded) return p;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return p;
    p.width = rgba->w;
    p.height = rgba->h;
    p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        // Rows are copied one by one because pitch, counted in bytes, may be larger than width * 4
        // through padding. The cast to bytes makes y * pitch land on the start of row y.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch);
        std::copy(row, row + p.width, p.pixels.begin() + static_cast<long>(y) * p.width);
    }
    SDL_FreeSurface(rgba);
    return p;
}

// The mean difference of the two pictures per channel, 0-255.
double meanDifference(const Picture& a, const Picture& b) {
    // Both pictures must have the same size, as b is read with a's indices; the test asserts 640
    // by 960 for both first. Shifts 8, 16 and 24 pick blue, green and red and leave out alpha in
    // the lowest byte. Two one-pixel pictures that differ by 6 in red alone give 6 / 3 = 2.0.
    double sum = 0.0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 8; shift < 32; shift += 8) {
            // Converted to int before the subtraction, which would wrap round in Uint32 when b has
            // the larger value.
            sum += std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xff) - static_cast<int>((b.pixels[i] >> shift) & 0xff));
        }
    }
    return a.pixels.empty() ? 255.0 : sum / (3.0 * static_cast<double>(a.pixels.size()));
}

}  // namespace

TEST_F(StageLevel, ThePanelsPhotoIsDrawnShownFullScreenAndSavedAsTheSamePicture) {
    // Keeps the GL driver loaded for the whole run, as the render tests do: what it holds
    // stays reachable instead of being reported from an unloaded module.
    loom::testing::startOffscreenVideo();
    std::shared_ptr<Renderer> renderer = SdlRenderer::createHeadless();
    if (!renderer) GTEST_SKIP() << "no off-screen renderer on this machine";
    RenderService::instance().setRenderer(renderer);
    gameEnd();
    advance(2.5);
    tapAt("capture");
    advance(0.1);
    const std::string file = FileSystem::instance().writablePath("GalleryImageName.png");
    // Decoded now, because the same path is read again after the save and the two pictures are
    // then compared.
    Picture taken = decode(file);
    ASSERT_EQ(taken.width, 640) << IMG_GetError();
    ASSERT_EQ(taken.height, 960);
    // A blank capture would have the right size too, so at least one pixel has to differ from the
    // first.
    bool oneColour = true;
    for (Uint32 px : taken.pixels) oneColour = oneColour && px == taken.pixels.front();
    EXPECT_FALSE(oneColour) << "the stage was not drawn into the photo";

    advance(3.5);
    advance(0.6);
    auto* photoScene = dynamic_cast<GamePlaySceneSnapShot*>(runningLayer());
    ASSERT_NE(photoScene, nullptr);
    // Exactly the screen's size.
    EXPECT_EQ(photoScene->photo()->scaleX(), 1.0f);
    EXPECT_EQ(photoScene->photo()->scaleY(), 1.0f);
    EXPECT_EQ(photoScene->photo()->boundingBox().size, (Size{640.0f, 960.0f}));

    clearSent();
    // The save is not offered: pressed through its item's handler.
    photoScene->eventHandler(photoScene->saveItem());
    // The menu is hidden while the picture is taken and back two frames later; if it stayed
    // visible, its buttons would be in the saved photo and raise the difference.
    EXPECT_FALSE(photoScene->buttonMenu()->isVisible());
    frames(2);
    EXPECT_EQ(sentNames(), std::vector<std::string>{"savePhoto"});
    EXPECT_TRUE(photoScene->buttonMenu()->isVisible());
    Picture saved = decode(file);
    ASSERT_EQ(saved.width, 640);
    ASSERT_EQ(saved.height, 960);
    // The photo scene without its buttons is the photo again.
    EXPECT_LT(meanDifference(taken, saved), 2.0);
    // The render service is shared by the whole process, so the renderer is taken out again for
    // the tests that follow.
    RenderService::instance().setRenderer(nullptr);
}
