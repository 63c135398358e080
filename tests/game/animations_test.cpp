// The base of every screen: the scene-touch gate, the canned actions the levels run on
// their nodes, the geometry helpers and the layer blur.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/files/file_system.h"
#include "engine/render/blur_effect.h"
#include "engine/render/render_service.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/store/store.h"
#include "game/support/game_fixture.h"
#include "shell/Animations.h"
#include "support/render_fixture.h"

using namespace loom;
using loom::testing::paintedTexture;

namespace {

constexpr Color4 kOpaque{255, 255, 255, 255};
constexpr Color4 kClear{0, 0, 0, 0};

// Holds the screen under test through a Ref, so it lives for the whole test although no parent
// owns it; only the blur tests put it on the stage.
class AnimationsTest : public loom::testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        anim_ = Ref<Animations>(make<Animations>());
    }
    void TearDown() override {
        // Released before the base fixture is torn down, so the screen's destructor still runs
        // with that fixture in place.
        anim_.reset();
        GameTest::TearDown();
    }

    Animations& anim() { return *anim_; }

    // A 40 x 40 sprite at (100, 100), anchored at its lower-left corner, whose top-left
    // quarter is transparent.
    Sprite* cornerSprite() {
        // Rows count from the top while stage y counts from the bottom, so the clear quarter
        // covers x 100..120 and y 120..140.
        Texture* t = paintedTexture(40, 40, [](int x, int row) { return x < 20 && row < 20 ? kClear : kOpaque; });
        auto* s = Sprite::createWithTexture(t);
        s->setAnchor({0, 0});
        s->setPosition(100, 100);
        stage()->addChild(s);
        return s;
    }

private:
    Ref<Animations> anim_;
};

// --- the scene-touch gate ---------------------------------------------------------

TEST_F(AnimationsTest, BuildingTheNextScreenOpensTheGateAnotherScreenClosed) {
    auto* first = make<Animations>();
    auto* firstScene = make<Scene>();
    firstScene->addChild(first);
    runFirst(firstScene);
    first->disableSceneTouch();
    EXPECT_FALSE(first->isSceneTouchEnable());

    auto* next = make<Animations>();
    // Building the screen is enough to reopen the gate: the flag reads true before the new scene
    // is even run.
    EXPECT_TRUE(settings::touchState.get());
    auto* nextScene = make<Scene>();
    nextScene->addChild(next);
    first->runScene(nextScene);
    advance(0.6);
    EXPECT_EQ(runningLayer(), next);
    EXPECT_TRUE(next->isSceneTouchEnable());
}

TEST_F(AnimationsTest, TheGateIsTheStoredFlagAndReadsOpenWhenNeverStored) {
    anim().disableSceneTouch();
    EXPECT_FALSE(settings::touchState.get());
    anim().enableSceneTouch();
    EXPECT_TRUE(settings::touchState.get());
    // Taking the key out of the store is what tells a default of true from a stored true.
    Store::instance().remove("touchState");
    ASSERT_FALSE(Store::instance().has("touchState"));
    EXPECT_TRUE(anim().isSceneTouchEnable());
}

TEST_F(AnimationsTest, TheMemberSoundServiceReadsTheSettingsBeforeTheGateIsWritten) {
    settings::soundState.set(true);
    // The fixture has already built one screen in SetUp, so the search starts after the lines
    // traced so far.
    size_t before = trace.lines().size();
    auto* built = make<Animations>();
    EXPECT_TRUE(built->soundService().soundOn());

    // The sound service sets the music volume from what it read; the gate is written after.
    int volume = -1, gate = -1;
    // Keeps the first match of each kind. The -1 marks must be ruled out before the comparison, or
    // a missing volume line would pass as "earlier".
    for (size_t i = before; i < trace.lines().size(); ++i) {
        const std::string& l = trace.lines()[i];
        if (volume < 0 && l.find("\"ev\":\"volume\"") != std::string::npos) volume = static_cast<int>(i);
        if (gate < 0 && l.find("\"key\":\"touchState\"") != std::string::npos) gate = static_cast<int>(i);
    }
    ASSERT_GE(volume, 0);
    ASSERT_GE(gate, 0);
    EXPECT_LT(volume, gate);
}

// --- canned actions -----------------------------------------------------------------

struct At {
    // Times are absolute, not steps from the row before, so a table has to list them in rising
    // order.
    double t;
    float value;
};

// One canned action on a node at (100, 200), probed at fixed times: what it starts, the
// value it moves and what it leaves alone.
struct CannedCase {
    const char* name;
    std::function<void(Animations&, Node*)> start;
    std::function<float(const Node*)> probe;
    std::vector<At> table;
    float tolerance;
    std::function<void(const Node*)> alsoHolds;  // checked at every probe, when set
};

float posX(const Node* n) { return n->position().x; }
float posY(const Node* n) { return n->position().y; }
float scaleOf(const Node* n) { return n->scale(); }
// Converted to float so that all four probes share one signature and one tolerance check.
float opacityOf(const Node* n) { return static_cast<float>(n->opacity()); }

// In the plain shake the node climbs 10 points in 0.5 s and returns in the next 0.5 s, so at 0.2 s
// it stands at 200 + 10 x 0.4 = 204, and again at 0.8 s on the way down. The random shake finishes
// its cycle at 1 s, rests until 4 s and peaks again at 4.5 s.
const CannedCase kCannedCases[] = {
    {"ShakeNodeBobsUpAndBackEveryCycle", [](Animations& a, Node* n) { a.shakeNode(n, 0, 10, 0.5); }, posY,
     {{0.2, 204}, {0.5, 210}, {0.8, 204}, {1.0, 200}, {1.5, 210}, {2.0, 200}, {5.0, 200}}, 1e-3f,
     [](const Node* n) { EXPECT_EQ(n->position().x, 100.0f); }},
    // Exponential in-out over the 1 s cycle: at 0.2 s the sequence is 0.8 % along, at
    // 0.4 s 12.5 % (a quarter of the way up).
    {"ShakeNodeEaseEasesTheWholeUpAndBack", [](Animations& a, Node* n) { a.shakeNodeEase(n, 0, 10, 0.5); }, posY,
     {{0.2, 200.15625f}, {0.4, 202.5f}, {0.5, 210}, {0.6, 202.5f}, {0.8, 200.15625f}, {1.0, 200}, {1.5, 210}, {2.0, 200}},
     0.02f, nullptr},
    {"ShakeNodeRandomRestsThreeSecondsBetweenShakes", [](Animations& a, Node* n) { a.shakeNodeRandom(n, 10, 0, 0.5); },
     posX, {{0.5, 110}, {1.0, 100}, {3.0, 100}, {4.0, 100}, {4.5, 110}, {5.0, 100}}, 1e-3f, nullptr},
    // The bounce spreads over the 2 s cycle; its halfway point is the end of the rise.
    {"ScaleUpDownWaitsThenAlternatesBetweenItsTwoScales",
     [](Animations& a, Node* n) { a.scaleUpDown(n, 0.5, 1.1f, 1.0f); }, scaleOf,
     {{0.1, 1.0f}, {0.3, 1.0f}, {0.5, 1.0f}, {1.0, 1.1f}, {2.0, 1.0f}, {3.0, 1.1f}, {4.0, 1.0f}}, 1e-3f, nullptr},
    {"EyeBlinkOpensBrieflyThenStaysShutFiveSeconds",
     [](Animations& a, Node* n) {
         // Starting from invisible makes the first 255 in the table the action's doing and not the
         // node's default.
         n->setOpacity(0);
         a.eyeBlink(n, 0.2f);
     },
     opacityOf, {{0.1, 255}, {0.2, 255}, {0.34, 0}, {2.0, 0}, {5.2, 0}, {5.4, 255}, {5.5, 255}, {5.67, 0}}, 0.0f,
     nullptr},
};

class CannedAction : public AnimationsTest, public ::testing::WithParamInterface<CannedCase> {};

TEST_P(CannedAction, MovesItsValueAsTheTableSays) {
    const CannedCase& c = GetParam();
    Node* n = addNode({100, 200});
    c.start(anim(), n);
    for (const At& at : c.table) {
        advanceTo(at.t);
        EXPECT_NEAR(c.probe(n), at.value, c.tolerance) << "at " << at.t;
        // Rows that pass nullptr leave this function empty, and calling an empty std::function
        // throws.
        if (c.alsoHolds) c.alsoHolds(n);
    }
}

INSTANTIATE_TEST_SUITE_P(Animations, CannedAction, ::testing::ValuesIn(kCannedCases),
                         [](const ::testing::TestParamInfo<CannedCase>& p) { return std::string(p.param.name); });

TEST_F(AnimationsTest, RemoveNodeFromScreenStopsTheNodeThenSlidesItOffAndParksIt) {
    Node* n = addNode({100, 200});
    anim().shakeNode(n, 0, 50, 0.5);
    advance(0.2);
    // Taken in the middle of the shake, so a shake that kept running would move the node away from
    // this point during the delay.
    Vec2 held = n->position();
    anim().removeNodeFromScreen(n, 1.0f);
    advance(0.9);
    EXPECT_EQ(n->position(), held) << "its own actions stopped; the delay runs";
    EXPECT_EQ(n->opacity(), 255);
    advance(0.3);  // 0.2 s into the slide
    EXPECT_NEAR(n->position().x, held.x + 200.0f, 0.01f);
    EXPECT_EQ(n->position().y, held.y);
    // 153 is 255 x 0.6: after 0.2 s the fade is two fifths done, which fits a linear fade of 0.5
    // s.
    EXPECT_NEAR(n->opacity(), 153, 1);
    // Now 0.6 s past the delay, so the slide is over and the node sits at its parking place, fully
    // transparent.
    advance(0.4);
    EXPECT_EQ(n->position(), (Vec2{-1000.0f, 960.0f}));
    EXPECT_EQ(n->opacity(), 0);
    EXPECT_EQ(n->parent(), stage()) << "parked, not removed";
}

// Two actions are running when the reset comes. The checks after a further second would catch one
// that survived it; the position stays where the shake had left it, since the reset does not
// restore that.
TEST_F(AnimationsTest, ReSetNodeStopsEverythingAndRestoresWhiteAndScaleOne) {
    Node* n = addNode({100, 200});
    n->setColor({255, 0, 0});
    n->setScale(2.0f);
    anim().shakeNode(n, 0, 50, 0.5);
    anim().scaleUpDown(n, 0.1f, 3.0f, 2.0f);
    advance(0.3);
    Vec2 held = n->position();
    anim().reSetNode(n);
    EXPECT_EQ(n->scale(), 1.0f);
    advance(1.0);
    EXPECT_EQ(n->color(), Color3::white());
    EXPECT_EQ(n->scale(), 1.0f);
    EXPECT_EQ(n->position(), held);
    EXPECT_EQ(n->runningActionCount(), 0u);
}

TEST_F(AnimationsTest, PlayAnimationInReverseShowsTheFramesBackwardsForEachRepeat) {
    for (int i = 0; i < 3; ++i) {
        // One file per frame, numbered from 0 as the shared prefix plus index plus ".png".
        loom::testing::writeSolidPng(scratchDir() + "/blink" + std::to_string(i) + ".png", 8, 8, kOpaque);
    }
    auto* s = Sprite::create(scratchDir() + "/blink0.png");
    stage()->addChild(s);
    anim().playAnimation(s, 3, scratchDir() + "/blink", 0.1f, 2, true);

    // Sampled a frame into each 0.1 s slot.
    std::vector<char> shown;
    for (int slot = 0; slot < 6; ++slot) {
        // Three frames of 0.1 s played twice fill six slots. Sampling 1/30 s after a slot begins
        // avoids reading right on the change from one frame to the next.
        advanceTo(slot * 0.1 + 1.0 / 30.0);
        const std::string& src = s->texture()->source();
        // The fifth character from the end is the digit before ".png": "blink2.png" gives '2'.
        // This works for single-digit indices only.
        shown.push_back(src.at(src.size() - 5));
    }
    EXPECT_EQ(std::string(shown.begin(), shown.end()), "210210");
    advance(1.0);
    EXPECT_EQ(s->texture()->source(), scratchDir() + "/blink0.png") << "the last frame stays";
}

TEST_F(AnimationsTest, ChangeTextureShowsTheNewImageAtItsSize) {
    auto* s = Sprite::create("Adloading/bar.png");
    anim().changeTexture(s, "Adloading/strip.png");
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_EQ(s->contentSize(), (Size{420, 60}));
}

TEST_F(AnimationsTest, RandomSparkleHopsAroundTheScreenEveryPointSixSeconds) {
    auto* sparkle = Sprite::createWithTexture(paintedTexture(8, 8, [](int, int) { return kOpaque; }));
    stage()->addChild(sparkle);
    anim().randomSparkle(sparkle);
    std::vector<Vec2> spots;
    for (int hop = 0; hop < 20; ++hop) {
        // The first spot is read before the clock moves, so the call itself must place the
        // sparkle; one left at (0, 0) would fail the range checks.
        Vec2 p = sparkle->position();
        spots.push_back(p);
        EXPECT_GE(p.x, 50.0f);
        EXPECT_LT(p.x, 590.0f);
        EXPECT_GE(p.y, 75.0f);
        EXPECT_LT(p.y, 935.0f);
        // A hop takes 0.6 s: the scale is 1.1 after 0.2 s and 0 after 0.4 s, and the last 0.2 s
        // leads to the next spot.
        advance(0.2);
        EXPECT_NEAR(sparkle->scale(), 1.1f, 1e-3);
        advance(0.2);
        EXPECT_NEAR(sparkle->scale(), 0.0f, 1e-3);
        advance(0.2);
    }
    EXPECT_NE(spots[0], spots[1]);
    EXPECT_NE(spots[1], spots[2]);
}

TEST_F(AnimationsTest, ASparkleThatOutlivesItsScreenStopsHopping) {
    auto* sparkle = Sprite::createWithTexture(paintedTexture(8, 8, [](int, int) { return kOpaque; }));
    stage()->addChild(sparkle);
    // Adopting the new object makes this the only reference, so reset() destroys the screen at
    // once while the sparkle stays on the stage.
    auto screen = Ref<Animations>::adopt(new Animations());
    screen->randomSparkle(sparkle);
    screen.reset();
    // One full hop of 0.6 s lets the sequence already under way run out; after that the sparkle
    // must hold still.
    advance(0.6);
    Vec2 last = sparkle->position();
    advance(3.0);
    EXPECT_EQ(sparkle->position(), last);
    EXPECT_EQ(sparkle->runningActionCount(), 0u);
}

// The expressions are not in the pack: the recording device only needs the files there.
void provideExpressionSounds(const std::string& dir) {
    std::filesystem::create_directories(dir + "/sounds");
    for (int i = 0; i < 4; ++i) std::ofstream(dir + "/sounds/ex_" + std::to_string(i) + ".mp3") << "mp3";
    // With the directory on the search path, the sounds are found, and reported, by relative names
    // such as "sounds/ex_0.mp3".
    FileSystem::instance().addSearchPath(dir);
}

TEST_F(AnimationsTest, PlayRandomExpressionSometimesSaysOneOfFourExpressions) {
    provideExpressionSounds(scratchDir());
    Node* layer = addNode();
    for (int i = 0; i < 30; ++i) anim().playRandomExpression(layer);
    // Expressions are not played at the call but after a delay, so the clock must pass it before
    // the list is read.
    advance(1.1);
    auto played = audio().soundingEffects();
    // The two bounds together show that the choice is random: 0 sounds would mean it never speaks,
    // 30 that it speaks on every call.
    EXPECT_GT(played.size(), 0u);
    EXPECT_LT(played.size(), 30u);
    for (const std::string& name : played) {
        EXPECT_TRUE(name == "sounds/ex_0.mp3" || name == "sounds/ex_1.mp3" || name == "sounds/ex_2.mp3" ||
                    name == "sounds/ex_3.mp3")
            << name;
    }
}

TEST_F(AnimationsTest, AnExpressionDueAfterItsScreenIsGoneIsNotPlayed) {
    provideExpressionSounds(scratchDir());
    Node* layer = addNode();
    auto screen = Ref<Animations>::adopt(new Animations());
    // The same 30 calls produce at least one sound in the test before, so silence here comes from
    // the screen being gone and not from chance.
    for (int i = 0; i < 30; ++i) screen->playRandomExpression(layer);
    screen.reset();
    advance(1.1);
    EXPECT_TRUE(audio().soundingEffects().empty());
}

// --- geometry -------------------------------------------------------------------------

TEST_F(AnimationsTest, GetQuardentNamesTheQuadrantAndZeroForASharedCoordinate) {
    // Seen from this point the quadrants count anticlockwise from the lower left: 1 lower left, 2
    // lower right, 3 upper right, 4 upper left.
    const Vec2 q{100, 100};
    struct Case {
        Vec2 p;
        int want;
    };
    const Case cases[] = {
        {{50, 50}, 1},  {{150, 50}, 2},  {{150, 150}, 3}, {{50, 150}, 4},
        {{100, 100}, 0}, {{100, 50}, 0}, {{50, 100}, 0},  {{150, 100}, 0}, {{100, 150}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(anim().getQuardent(c.p, q), c.want) << c.p.x << "," << c.p.y;
}

TEST_F(AnimationsTest, GetAngleMeasuresFromTheScreenCentre) {
    // Results are not brought into 0..360: the table runs from -135 to 405. They follow the ratio
    // of the offsets, so (420, 530), which is 100 right and 50 up, gives 26.565 + 90 + 180 =
    // 296.565.
    struct Case {
        Vec2 p;
        float want;
    };
    const Case cases[] = {
        {{420, 580}, 315.0f},     // right and above: 45 + 90 + 180
        {{220, 580}, 405.0f},     // left and above: (360 - 135) + 180
        {{220, 380}, 135.0f},     // left and below
        {{420, 380}, -135.0f},    // right and below
        {{420, 530}, 296.565f},   // right and above, atan(0.5) = 26.565
        {{320, 700}, 0.0f},       // the centre's x
        {{100, 480}, 0.0f},       // the centre's y
        {{320, 480}, 0.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(anim().getAngle(c.p), c.want, 1e-3) << c.p.x << "," << c.p.y;
}

TEST_F(AnimationsTest, GetChildRectMapsTheChildsBoxOriginThroughItsParentButKeepsItsSize) {
    Node* parent = addNode({100, 50});
    parent->setScale(2.0f);
    Node* child = addNode({10, 20}, parent);
    child->setContentSize({30, 40});
    Rect r = anim().getChildRect(parent, child);
    // The origin goes through the parent's position and scale: 100 + 2 x 10 = 120 and 50 + 2 x 20
    // = 90. The size stays 30 x 40 and is not doubled. A null child gives an empty rectangle.
    EXPECT_EQ(r, (Rect{120, 90, 30, 40}));
    EXPECT_EQ(anim().getChildRect(parent, nullptr), Rect{});
}

TEST_F(AnimationsTest, CheckCollosionIsTheOverlapOfTheTwoBoxes) {
    auto box = [this](Rect r) {
        Node* n = addNode(r.origin);
        n->setContentSize(r.size);
        return n;
    };
    Node* a = box({0, 0, 100, 100});
    struct Case {
        Rect other;
        float scale;
        bool want;
    };
    // The first box covers 0..100 on both axes, so a neighbour starting at exactly 100 collides
    // and one at 101 does not. The last row lies inside that box, yet at scale 0 it must not
    // count.
    const Case cases[] = {
        {{50, 50, 100, 100}, 1, true},
        {{100, 0, 50, 50}, 1, true},  // edges touching
        {{101, 0, 50, 50}, 1, false},
        {{0, 200, 100, 100}, 1, false},
        {{50, 50, 10, 10}, 0, false},  // shrunk to nothing
    };
    for (const Case& c : cases) {
        Node* b = box(c.other);
        b->setScale(c.scale);
        EXPECT_EQ(anim().checkCollosion(a, b), c.want) << c.other.origin.x << "," << c.other.origin.y;
    }
}

TEST_F(AnimationsTest, APointIsTransparentOverTheClearCornerAndOutsideTheSprite) {
    Sprite* s = cornerSprite();
    // The point is 5 in from the left and 5 down from the top. With one point in each quarter, a
    // lookup that mirrored the image in either direction would fail.
    EXPECT_TRUE(anim().isPixelTransparentAtLocation({105, 135}, s)) << "top-left quarter";
    EXPECT_FALSE(anim().isPixelTransparentAtLocation({135, 105}, s));
    EXPECT_FALSE(anim().isPixelTransparentAtLocation({105, 105}, s));
    EXPECT_FALSE(anim().isPixelTransparentAtLocation({135, 135}, s));
    EXPECT_TRUE(anim().isPixelTransparentAtLocation({50, 50}, s)) << "outside";
}

TEST_F(AnimationsTest, RandomPointLandsOnlyOnOpaquePixels) {
    Sprite* s = cornerSprite();
    for (int i = 0; i < 500; ++i) {
        Vec2 p = anim().randomPoint(s);
        ASSERT_FALSE(anim().isPixelTransparentAtLocation(p, s)) << p.x << "," << p.y;
        // box + 3 + (r mod 40 - 5): from 2 points left of the box to 3 short of its far edge
        ASSERT_GE(p.x, 98.0f);
        // The extremes are 100 + 3 + 0 - 5 = 98 and 100 + 3 + 39 - 5 = 137. Points at 98 or 99 lie
        // outside the sprite and read as transparent, so an accepted point starts at 100.
        ASSERT_LE(p.x, 137.0f);
        ASSERT_GE(p.y, 98.0f);
        ASSERT_LE(p.y, 137.0f);
    }
}

TEST_F(AnimationsTest, RandomPointOnAFullyTransparentSpriteEndsAtTheCentreWithALogLine) {
    auto* s = Sprite::createWithTexture(paintedTexture(40, 40, [](int, int) { return kClear; }));
    s->setAnchor({0, 0});
    s->setPosition(100, 100);
    stage()->addChild(s);
    size_t logsBefore = trace.of("log").size();
    // With no opaque pixel to find, the search has to give up: the centre is 100 + 40 / 2 = 120 on
    // both axes.
    EXPECT_EQ(anim().randomPoint(s), (Vec2{120, 120}));
    auto logs = trace.of("log");
    // Compared with the earlier count, so a log line written during the set-up cannot be taken for
    // this one.
    ASSERT_GT(logs.size(), logsBefore);
    EXPECT_NE(logs.back().find("randomPoint"), std::string::npos);
}

// --- the layer blur -------------------------------------------------------------------

class AnimationsBlur : public AnimationsTest {
protected:
    void SetUp() override {
        AnimationsTest::SetUp();
        loom::testing::startOffscreenVideo();
        // The software kind draws without a graphics card, and the offscreen video driver has to
        // be started before it.
        renderer_ = SdlRenderer::createHeadless(SdlRenderer::Kind::Software);
        ASSERT_NE(renderer_, nullptr);
        RenderService::instance().setRenderer(renderer_);
    }
    void TearDown() override {
        // The service lets go of the renderer and the effects are detached before the renderer is
        // released and the base fixture goes, so neither carries over into the next test.
        RenderService::instance().setRenderer(nullptr);
        detachAllBlurEffects();
        renderer_.reset();
        AnimationsTest::TearDown();
    }

    // The screen's layer with a white square whose right edge is at x = 400.
    void showSquare() {
        stage()->addChild(&anim());
        auto* square = Sprite::createWithTexture(paintedTexture(200, 200, [](int, int) { return kOpaque; }));
        square->setAnchor({0, 0});
        square->setPosition(200, 300);
        anim().addChild(square);
    }
    // Red of the drawn pixel at design point (x, y).
    int redAt(float x, float y) {
        // Draws anew on each call, so the value reflects the tree as it stands. Pixel rows run
        // from the top: for a height of 960, y 400 is row 959 - 400 = 559. Four bytes make a pixel
        // and red is the first.
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(RenderService::instance().drawNow());
        EXPECT_TRUE(renderer_->readPixels(rgba));
        int row = renderer_->height() - 1 - static_cast<int>(y);
        return rgba[(static_cast<size_t>(row) * renderer_->width() + static_cast<size_t>(x)) * 4];
    }

    std::shared_ptr<SdlRenderer> renderer_;
};

TEST_F(AnimationsBlur, InitGLProgramGivesTheScreensOwnLayerTheBlurWithNsSize) {
    Node* n = addNode();
    n->setContentSize({300, 200});
    anim().initGLProgram(n);
    // The effect must land on the screen's own layer; the node passed in gives only its size as
    // the resolution.
    EXPECT_EQ(blurEffectOf(n), nullptr) << "n only lends its size";
    BlurEffect* blur = blurEffectOf(&anim());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->uniform("blurRadius"), 1.0f);
    EXPECT_EQ(blur->uniform("sampleNum"), 7.0f);
    EXPECT_EQ(blur->resolution, (Size{300, 200}));

    // The pointer fetched above is read again afterwards, so this call has to update the existing
    // effect and not replace it.
    anim().makeNodeBlur(n, 3.0f);
    EXPECT_EQ(blur->uniform("blurRadius"), 10.0f) << "the radius asked for is not used";
    EXPECT_EQ(blur->uniform("sampleNum"), 7.0f);
}

TEST_F(AnimationsBlur, ABlurredLayerDrawsSoftEdges) {
    showSquare();
    // Without blur the edge at x 400 is hard: white one pixel before it, black just past it.
    EXPECT_EQ(redAt(399, 400), 255);
    EXPECT_EQ(redAt(401, 400), 0);

    // Asking for radius 0 still blurs, because the argument is ignored in favour of the fixed
    // radius.
    anim().makeNodeBlur(addNode(), 0);
    int inside = redAt(399, 400);
    int outside = redAt(401, 400);
    // Wide bounds on purpose: both sides of the edge must become a mix of black and white, without
    // fixing the exact blend.
    EXPECT_GT(inside, 60);
    EXPECT_LT(inside, 230);
    EXPECT_GT(outside, 40);
    EXPECT_LT(outside, 200);
    // The point (300, 400) is 100 away from all four edges of the square, too far for a radius of
    // 10 to bring in any black.
    EXPECT_EQ(redAt(300, 400), 255) << "the middle stays white";
}

TEST_F(AnimationsBlur, WithoutTheFragmentFileTheLayerDrawsAsBefore) {
    // An asset root without the shader file and no search paths make the lookup fail. This must
    // come before the blur is asked for; the painted square needs no files.
    FileSystem::instance().setAssetRoot(scratchDir());
    FileSystem::instance().clearSearchPaths();
    showSquare();
    anim().makeNodeBlur(addNode(), 10.0f);
    EXPECT_EQ(blurEffectOf(&anim()), nullptr);
    EXPECT_EQ(redAt(399, 400), 255);
    EXPECT_EQ(redAt(401, 400), 0);
}

}  // namespace
