// The scene frame every level stands in: its buttons behind the scene-touch gate, the
// capture flow with both endings, the item grid and the item flight, played on a small
// picker level built on the frame here, and the ten levels' own values.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/files/file_system.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/recording_renderer.h"
#include "engine/render/render_service.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/support/game_fixture.h"
#include "levels/cleaning/GamePlaySceneCleaning.h"
#include "levels/dress-up/GamePlaySceneDressUp.h"
#include "levels/frame/ItemGrid.h"
#include "levels/frame/SceneFrame.h"
#include "levels/hair-style/GamePlaySceneHairStyle.h"
#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"
#include "levels/make-up/GamePlaySceneMakeUp.h"
#include "levels/spa/GamePlaySceneSpa.h"
#include "levels/stage/GamePlaySceneStage.h"
#include "levels/stitching-b/GamePlaySceneStitchingB.h"
#include "levels/stitching/GamePlaySceneStitching.h"
#include "levels/wake-up/GamePlaySceneWakeUp.h"
#include "flow/LevelUp.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

// Where things are on the picker level (design points).
constexpr Vec2 kHome{40.0f, 860.0f};
// The tables further down tap these points by value, so a frame button that moves in SceneFrame
// has to move here too, or the tap lands beside it and the test reports a button that does
// nothing.
constexpr Vec2 kNext{580.0f, 860.0f};
constexpr Vec2 kCapture{60.0f, 780.0f};
constexpr Vec2 kCategory[2] = {{100.0f, 400.0f}, {100.0f, 250.0f}};
// The picker column stands at (400, 150); these are its slots and arrows in the world.
constexpr Vec2 kSlot[2] = {{500.0f, 600.0f}, {500.0f, 500.0f}};
// The column's origin is added to each child's own place. The up arrow is at (100, 600) in the
// column, so 400 + 100 and 150 + 600 give (500, 750); the upper slot at (100, 450) gives (500,
// 600) in the same way. Moving the column in finishContent() shifts all four points.
constexpr Vec2 kUp{500.0f, 750.0f};
constexpr Vec2 kDown{500.0f, 350.0f};
constexpr Vec2 kNowhere{320.0f, 100.0f};
constexpr double kGateOpens = 3.1;  // the exit dialog holds the gate for a scene's first 3 s

// The tests tell which way the grid went by comparing currentAnimation() with "gridIn" and
// "gridOut", so these names matter more than the motion. The ranges are frame numbers: gridIn runs
// from 20 to 30, ten frames or a sixth of a second at 60 fps.
constexpr const char* kGridTimeline = R"({
  "root": {"name": "pickerRoot"},
  "timeline": {"fps": 60, "animations": {"inComing": [0, 10], "gridIn": [20, 30], "gridOut": [40, 50]}}
})";

// Shared settings of the picker level; the ending after a photo is left to the caller because the
// capture tests need both. nextLevelIndex is the number the next button stores, so a test that
// first stores 3 sees 8 if next went through when it should not have.
FrameValues pickerValues(AfterPhoto after) {
    FrameValues v;
    v.level = 8;
    v.voiceOver = "play_7.mp3";
    v.captureHidden = false;
    v.nextScene = &GamePlaySceneDressUp::createScene;
    v.nextLevelIndex = 8;
    v.afterPhoto = after;
    v.flightStartScale = 0.5f;
    v.flightEndScale = 0.5f;
    return v;
}

// The position is read in the parent's space, and the parent holds the sprite from addChild() on,
// so the returned pointer is good only while that parent keeps it. Order 3 also keeps these
// sprites apart from flying copies and shrinking photos, which the tests recognise by order 5.
Sprite* spriteAt(Node* parent, const char* image, Vec2 at, float scale, const char* name) {
    Sprite* s = Sprite::create(image);
    s->setPosition(at);
    s->setScale(scale);
    s->setName(name);
    parent->addChild(s, 3);
    return s;
}

// A picker level at its smallest: two categories of three pages of two slots, an
// item flight to one target per category, and nothing else of its own.
class PickerLevel : public SceneFrame {
public:
    explicit PickerLevel(const FrameValues& values, const GridOptions& options = {})
        : SceneFrame(values), options_(options) {}
    // Counts flightSettled() calls, which come later than the landing when a flight holds the
    // gate; the two are checked separately for that reason.
    int settled = 0;

    // The arguments of one itemLanded() call. The target is a plain pointer into the level's tree,
    // so a record must not be read after the level is gone.
    struct Landing {
        int category;
        std::string image;
        Node* target;
        int index;
    };
    std::vector<Landing> landings;
    // Outlives the level: counts landings even after the scene is gone.
    std::shared_ptr<int> landed = std::make_shared<int>(0);
    // These pointers are null until buildContent() and finishContent() have run, and the node tree
    // owns what they point at. They are public so that the tests can look at the effects, the
    // timeline and the targets directly.
    ParticleSystem* trail = nullptr;
    ParticleSystem* sparkle = nullptr;
    ParticleSystem* burst = nullptr;
    Timeline* rootTimeline = nullptr;
    Node* grid = nullptr;
    Sprite* targets[2] = {};

protected:
    // Trail and sparkle load the same particle file but must be two systems, since the trail stops
    // at the landing while the sparkle starts there. The root and its timeline are handed over
    // here because finishContent() fetches the root back through levelRoot() and hangs the picker
    // on it.
    void buildContent() override {
        trail = addParticles("particles/moveParticle.plist");
        sparkle = addParticles("particles/moveParticle.plist");
        burst = addParticles("particles/endScene.plist");
        setFlightEffects(trail, sparkle);
        setEndBurst(burst);
        Node* root = make<Node>();
        root->setContentSize({640.0f, 960.0f});
        rootTimeline = Timeline::createFromString(kGridTimeline, "picker");
        setLevelRoot(root, {rootTimeline});
    }

    // Each thumbnail's picture is the same home.png, but the item that flies is named from the
    // category's base and a running index, page * slots + slot. Page 2, slot 0 with two slots a
    // page is 2 * 2 + 0 = 4, so category 0 sends "scenes/reward/Item_4.png".
    void finishContent() override {
        Node* root = levelRoot();
        grid = make<Node>();
        grid->setPosition(400.0f, 150.0f);
        grid->setContentSize({200.0f, 700.0f});
        root->addChild(grid, 2);
        ItemGrid& items = makeGrid();
        items.setOptions(options_);
        items.setPicker(grid, spriteAt(grid, "next_btn.png", {100.0f, 600.0f}, 0.5f, "up"),
                        spriteAt(grid, "next_btn.png", {100.0f, 200.0f}, 0.5f, "down"));
        // The targets stand at y 650 and 450 and start hidden, so that a target that becomes
        // visible proves a landing. Each category gets a base and a target of its own, which lets
        // a test see from the landing which category was picked.
        for (int c = 0; c < 2; ++c) {
            targets[c] = spriteAt(root, "soundOff.png", {300.0f, 650.0f - 200.0f * c}, 1.0f, "target");
            targets[c]->setVisible(false);
            const char* base = c == 0 ? "scenes/reward/Item_" : "scenes/reward/bItem_";
            items.addCategory(spriteAt(root, "capture.png", kCategory[c], 0.6f, "category"), base, targets[c]);
        }
        // Three pages of two slots. The two positions given to fillThumbnails() are shared by all
        // the pages, so thumbnails of different pages lie on top of each other and only their
        // visibility decides which one a tap can pick.
        items.setPaging(3, 2);
        items.setRootTimeline(rootTimeline);
        items.fillThumbnails([](int, int) { return std::string("home.png"); },
                             {{100.0f, 450.0f}, {100.0f, 350.0f}}, 3, 0.5f);
    }

    // The grid sees the touch first. The answer is false when the touch went to a category button
    // or an arrow, and true for whatever else the grid reports.
    bool ownTouchBegan(const Touch& touch, Vec2 at) override {
        ItemGrid::Touched what = itemGrid()->touch(touch, at);
        return what != ItemGrid::Touched::Category && what != ItemGrid::Touched::Arrow;
    }

    // The landing is recorded before the frame's own handling runs, and the base call stays so
    // that the level behaves like one without this override. The shared counter goes up too, for
    // tests that ask after the level has been destroyed.
    void itemLanded(int category, const std::string& image, Node* target, int index) override {
        landings.push_back({category, image, target, index});
        ++*landed;
        SceneFrame::itemLanded(category, image, target, index);
    }
    void flightSettled(int, const std::string&, Node*, int) override { ++settled; }

private:
    // A copy, not a reference: the constructor's default argument is a temporary that is gone by
    // the time finishContent() hands the options to the grid.
    GridOptions options_;
};

// Two shelf buttons whose items are dragged on the proxy; an item dropped on the plate
// is used up (its button stays hidden).
class DragLevel : public SceneFrame {
public:
    // The values are needed before the base class exists, which is why dragValues() is static and
    // touches no member.
    DragLevel() : SceneFrame(dragValues()) {}
    static constexpr Vec2 kButton[2] = {{200.0f, 300.0f}, {440.0f, 300.0f}};
    static constexpr Vec2 kPlate{320.0f, 600.0f};
    Sprite* buttons[2] = {};
    Node* plate = nullptr;
    Sprite* proxy = nullptr;

protected:
    static FrameValues dragValues() {
        FrameValues v;
        v.level = 1;
        return v;
    }
    // The sprites hang on the layer itself, so kButton and kPlate are layer positions. The proxy
    // is one sprite shared by both items; it starts hidden and has to exist before setDragProxy()
    // can be given it.
    void finishContent() override {
        for (int n = 0; n < 2; ++n) buttons[n] = spriteAt(this, "home.png", kButton[n], 1.0f, "button");
        plate = spriteAt(this, "capture.png", kPlate, 1.0f, "plate");
        proxy = spriteAt(this, "home.png", {0.0f, 0.0f}, 1.0f, "dumy");
        proxy->setVisible(false);
        setDragProxy(proxy);
    }
    // A button is hidden while its item is dragged or on its way back, so visibility alone would
    // make a returning item ungrabbable; returningItem() adds that case. Nothing here asks whether
    // a drag is already running: turning away a second finger is left to the frame.
    bool ownTouchBegan(const Touch& touch, Vec2 at) override {
        for (int n = 0; n < 2; ++n) {
            bool onShelf = buttons[n]->isVisible() || returningItem() == n;
            if (onShelf && hits(buttons[n], at)) grab(touch, n, buttons[n], "next_btn.png", at);
        }
        return true;
    }
    // The proxy follows first and then the plate is tested against the finger's position. Reaching
    // the plate ends the drag without sendBack(), and that is what uses the item up: its button is
    // not shown again, and the proxy is hidden by hand.
    void ownTouchMoved(const Touch&, Vec2 at) override {
        if (!dragging()) return;
        followDrag(at);
        if (hits(plate, at)) {
            endDrag();
            proxy->setVisible(false);
        }
    }
    // After the plate has taken the item dragging() is false, so the lift that follows sends
    // nothing back. Without this test an eaten item would return to the shelf.
    void ownTouchEnded(const Touch&, Vec2) override {
        if (dragging()) sendBack();
    }
};

// The tables hold plain function pointers, made from lambdas without captures. They get the
// fixture as an argument and are not members of it, so whatever they call must be public here;
// effectsNamed() and shown() are public on the same ground.
class FrameTest : public loom::testing::GameTest {
public:
    // The tables' steps play the level through these.
    using GameTest::advance;
    using GameTest::audio;
    using GameTest::frames;
    using GameTest::runningLayer;
    using GameTest::tap;
    using GameTest::touch;

protected:
    // The capture service and the render service are singletons and outlive a test. A capture
    // still pending, or a recording renderer still set, would carry over into the next test, where
    // several cases count on captures failing for want of a renderer.
    void TearDown() override {
        ScreenCapture::instance().cancelAll();
        RenderService::instance().setRenderer(nullptr);
        GameTest::TearDown();
    }

    // A level running, past the exit dialog's first 3 s.
    template <typename Level>
    Level* openOwn(Level* level) {
        // The level is built with new and belongs to the scene once addChild() has taken it. The
        // returned pointer is therefore good only while that scene lives; a test that outlasts the
        // level keeps a Weak or a copy of the shared counter instead.
        EXPECT_TRUE(level->init());
        Scene* scene = make<Scene>();
        scene->addChild(autoreleased(level));
        runFirst(scene);
        advance(kGateOpens);
        return level;
    }

    // One finger of several.
    void finger(TouchPhase phase, int id, Vec2 at) {
        // A queued touch waits for the next frame, so one frame is run to deliver it before the
        // caller checks anything.
        EventDispatcher::instance().queueTouch(phase, at, id);
        frames(1);
    }

    // The picker level running, past the exit dialog's first 3 s.
    PickerLevel* openLevel(AfterPhoto after = AfterPhoto::Resume) {
        auto* level = new PickerLevel(pickerValues(after));
        EXPECT_TRUE(level->init());
        Scene* scene = make<Scene>();
        scene->addChild(autoreleased(level));
        runFirst(scene);
        advance(kGateOpens);
        return level;
    }

    // Captures that succeed: a renderer whose frames read back.
    void drawFrames() { RenderService::instance().setRenderer(std::make_shared<RecordingRenderer>()); }

    // Past the 0.5 s fade of a scene change.
    void afterFade() { advance(0.6); }

    // With no running layer this gives an empty string, so a comparison fails with a readable
    // message instead of going through a null pointer.
    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }

public:
    // Counts over the whole call log, which reaches back to the last clearCalls(). Names are
    // compared in full, so "selection.mp3" and "sounds/selection.mp3" count as different sounds.
    int effectsNamed(const std::string& name) {
        int n = 0;
        for (const AudioCall& c : audio().calls()) {
            if (c.op == "playEffect" && c.sound.name == name) ++n;
        }
        return n;
    }

    // Flattens the pages into one list in which a thumbnail has the place page * slots + slot.
    // With two slots a page, elements 0 and 1 are page 0 and elements 4 and 5 are page 2.
    static std::vector<bool> shown(ItemGrid& grid, int category) {
        std::vector<bool> out;
        for (int p = 0; p < grid.pages(); ++p) {
            for (int s = 0; s < grid.slots(); ++s) out.push_back(grid.thumbnail(category, p, s)->isVisible());
        }
        return out;
    }
};

// --- the ten levels' values -------------------------------------------------------------

struct LevelCase {
    // Serves twice: as the type name the running layer must report, and as the suffix of the
    // test's name. GoogleTest wants such suffixes unique and made of letters, digits and
    // underscores.
    const char* name;
    Scene* (*scene)();
    const char* voiceOver;
    Vec2 soundButton;
    const char* nextClass;  // null: no next
    // The number the next button must leave in settings::cLevel. It is not read when nextClass is
    // null.
    int nextIndex;
};

// The rows are in playing order, so each nextClass is the name in the row below and each nextIndex
// is that row's place counted from 0. Row 0 leads to GamePlaySceneCleaning with 1, row 8 to
// GamePlaySceneStage with 9. A level put in between shifts all the numbers after it.
const LevelCase kLevelCases[] = {
    {"GamePlaySceneWakeUp", &GamePlaySceneWakeUp::createScene, "play_0.mp3", {150, 860}, "GamePlaySceneCleaning", 1},
    {"GamePlaySceneCleaning", &GamePlaySceneCleaning::createScene, "play_1.mp3", {150, 860}, "GamePlaySceneStitching",
     2},
    {"GamePlaySceneStitching", &GamePlaySceneStitching::createScene, "play_2.mp3", {490, 860},
     "GamePlaySceneStitchingB", 3},
    {"GamePlaySceneStitchingB", &GamePlaySceneStitchingB::createScene, "play_3.mp3", {490, 860},
     "GamePlaySceneJeweleryMaking", 4},
    {"GamePlaySceneJeweleryMaking", &GamePlaySceneJeweleryMaking::createScene, "play_4.mp3", {150, 860},
     "GamePlaySceneSpa", 5},
    {"GamePlaySceneSpa", &GamePlaySceneSpa::createScene, "play_5.mp3", {150, 860}, "GamePlaySceneHairStyle", 6},
    {"GamePlaySceneHairStyle", &GamePlaySceneHairStyle::createScene, "play_6.mp3", {150, 860},
     "GamePlaySceneMakeUp", 7},
    {"GamePlaySceneMakeUp", &GamePlaySceneMakeUp::createScene, "play_7.mp3", {150, 860}, "GamePlaySceneDressUp", 8},
    {"GamePlaySceneDressUp", &GamePlaySceneDressUp::createScene, "play_8.mp3", {150, 860}, "GamePlaySceneStage", 9},
    {"GamePlaySceneStage", &GamePlaySceneStage::createScene, "play_9.mp3", {150, 860}, nullptr, 0},
};

class EveryLevel : public FrameTest, public ::testing::WithParamInterface<LevelCase> {
protected:
    SceneFrame* openIt() {
        // 42 is no level's nextIndex, so a later 42 proves that nothing wrote the setting. It is
        // stored before the scene is built, which catches a write during building as well.
        settings::cLevel.set(42);
        runFirst(GetParam().scene());
        // The cast gives null when the running layer is not a SceneFrame; the tests that go on to
        // use the pointer assert it first.
        auto* frame = dynamic_cast<SceneFrame*>(runningLayer());
        advance(kGateOpens);
        return frame;
    }
};

}  // namespace

TEST_P(EveryLevel, PlaysItsVoiceOverAndPutsTheSoundButtonInItsCorner) {
    SceneFrame* level = openIt();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->typeName(), GetParam().name);
    // Counted after the opening 3.1 s, so a voice-over started a second time in that stretch fails
    // here as well as one that never plays.
    EXPECT_EQ(effectsNamed(GetParam().voiceOver), 1);
    ASSERT_NE(level->soundItem(), nullptr);
    EXPECT_EQ(level->soundItem()->position(), GetParam().soundButton);
}

TEST_P(EveryLevel, NextWritesTheLevelsOwnNumberAndStartsTheFollowingLevel) {
    SceneFrame* level = openIt();
    tap(kNext);
    afterFade();
    if (!GetParam().nextClass) {
        // The last level's next button keeps scale 0: nothing happens.
        EXPECT_EQ(runningLayer(), level);
        EXPECT_EQ(settings::cLevel.get(), 42);
        return;
    }
    EXPECT_EQ(runningClass(), GetParam().nextClass);
    EXPECT_EQ(settings::cLevel.get(), GetParam().nextIndex);
}

TEST_P(EveryLevel, HomeLeadsToTheLevelMapWithoutTouchingTheStoredLevel) {
    openIt();
    tap(kHome);
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
    EXPECT_EQ(settings::cLevel.get(), 42) << "home wrote the stored level";
}

namespace {
// Walks up the parents and counts the node itself as under the ancestor. A null node gives false,
// so a name that finds nothing fails the check without a test of its own.
bool isUnder(const Node* node, const Node* ancestor) {
    for (const Node* at = node; at; at = at->parent()) {
        if (at == ancestor) return true;
    }
    return false;
}
}  // namespace

// A script finds @name as the first node of that name, depth-first from the scene: the
// frame's buttons answer to "home", "next" and "capture" while the level is played, and
// the panel's own buttons do once it is up.
TEST_P(EveryLevel, ScriptNamesReachTheFrameButtonsAndThenThePanels) {
    SceneFrame* level = openIt();
    ASSERT_NE(level, nullptr);
    Scene* scene = level->scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->findDescendant("home"), level->homeButton());
    // Level 4's strip has a page arrow of its own called "next", found before the frame's.
    Node* next = scene->findDescendant("next");
    // Only the level with its own "next" arrow may find something other than the frame's button;
    // for all the others a mismatch fails and prints the level's name.
    if (next != level->nextButton()) {
        EXPECT_STREQ(GetParam().name, "GamePlaySceneStitchingB");
    }
    EXPECT_EQ(scene->findDescendant("capture"), level->captureButton());

    // The lookups below come straight after this call with no frame run in between, so the names
    // must have changed hands by the time levelEnd() returns.
    level->levelEnd();
    LevelUp* panel = level->levelUpPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(isUnder(scene->findDescendant("home"), panel)) << "@home still reaches the hidden frame button";
    EXPECT_TRUE(isUnder(scene->findDescendant("capture"), panel)) << "@capture reaches the hidden frame button";
    EXPECT_TRUE(isUnder(scene->findDescendant("next_btn"), panel));
    // Only the frame's own button is ruled out here. The level with a page arrow called "next" may
    // still find that arrow, and elsewhere the lookup may find nothing.
    EXPECT_NE(scene->findDescendant("next"), level->nextButton()) << "@next reaches the hidden frame button";
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(kLevelCases),
                         [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

// --- frame buttons and the gate -----------------------------------------------------------

TEST_F(FrameTest, HomeAndNextDoNothingWhileACaptureHoldsTheGate) {
    drawFrames();
    PickerLevel* level = openLevel(AfterPhoto::Resume);
    // The picker level's capture button starts at scale 0, where no tap can hit it. The tests set
    // the scale themselves instead of playing the level to its end.
    level->captureButton()->setScale(1.0f);
    tap(kCapture);
    ASSERT_FALSE(settings::touchState.get());
    // Stored after the capture has closed the gate, so the final check tells whether next wrote
    // its 8 while the photo was pending.
    settings::cLevel.set(3);
    tap(kHome);
    tap(kNext);
    afterFade();
    EXPECT_EQ(runningLayer(), level);
    EXPECT_FALSE(Director::instance().inTransition());
    EXPECT_EQ(settings::cLevel.get(), 3);
    EXPECT_FALSE(level->isLeaving());
}

TEST_F(FrameTest, ACaptureButtonAtScaleZeroCannotBeHitThoughItIsShown) {
    PickerLevel* level = openLevel();
    ASSERT_TRUE(level->captureButton()->isVisible());
    ASSERT_EQ(level->captureButton()->scale(), 0.0f);
    tap(kCapture);
    EXPECT_TRUE(settings::touchState.get());
    EXPECT_EQ(effectsNamed("sounds/camera.mp3"), 0);
    EXPECT_TRUE(level->homeButton()->isVisible());
}

TEST_F(FrameTest, ABannerShrunkLayerIsCapturedAtFullSizeWithoutItsButtons) {
    drawFrames();
    // The photo-scene ending is chosen because the hidden state lasts: with Resume the buttons are
    // back as soon as the picture is taken, and the checks after the tap would find them visible.
    PickerLevel* level = openLevel(AfterPhoto::PhotoScene);
    // With the anchor at the lower left corner the layer shrinks towards its bottom edge. For a
    // layer at the origin, a height scale of 0.9 moves the capture button from y 780 to 702, which
    // is why the tap goes through toWorldSpace().
    level->setAnchor({0.0f, 0.0f});
    level->setScaleY(0.9f);
    level->captureButton()->setScale(1.0f);
    // The button is drawn where the shrunk layer puts it.
    tap(level->toWorldSpace(kCapture));
    EXPECT_EQ(level->scaleX(), 1.0f);
    EXPECT_EQ(level->scaleY(), 1.0f);
    EXPECT_FALSE(level->homeButton()->isVisible());
    EXPECT_FALSE(level->nextButton()->isVisible());
    EXPECT_FALSE(level->captureButton()->isVisible());
    EXPECT_FALSE(level->soundMenu()->isVisible());
    EXPECT_FALSE(level->grid->isVisible());
    EXPECT_FALSE(level->itemGrid()->categoryButton(0)->isVisible());
    EXPECT_EQ(effectsNamed("sounds/camera.mp3"), 1);
    EXPECT_EQ(effectsNamed("sounds/completion.mp3"), 1);
}

// --- the capture's two endings ------------------------------------------------------------

TEST_F(FrameTest, AFailedCaptureLeavesAStayingSceneUsableAfterAFifthOfASecond) {
    PickerLevel* level = openLevel(AfterPhoto::Resume);
    level->captureButton()->setScale(1.0f);
    tap(kCapture);  // nothing draws in this run: the capture fails
    // The 0.2 s wait is checked from both sides: the gate is still closed after 0.13 s and open
    // after 0.23 s. The tap's own frames count towards the wait, so the first step stops well
    // short of 0.2.
    advance(0.13);
    EXPECT_FALSE(settings::touchState.get());
    advance(0.1);
    EXPECT_TRUE(settings::touchState.get());
    EXPECT_TRUE(level->homeButton()->isVisible());
    EXPECT_TRUE(level->captureButton()->isVisible());
    EXPECT_TRUE(level->soundMenu()->isVisible());
    EXPECT_TRUE(level->grid->isVisible());
    EXPECT_TRUE(level->itemGrid()->categoryButton(1)->isVisible());
    EXPECT_FALSE(level->photoFrame()->isVisible());
    // Usable: the grid opens, and home still leaves.
    tap(kCategory[1]);
    EXPECT_EQ(level->itemGrid()->category(), 1);
    tap(kHome);
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
}

TEST_F(FrameTest, AFailedCaptureStillOpensThePhotoSceneAfterAFifthOfASecond) {
    PickerLevel* level = openLevel(AfterPhoto::PhotoScene);
    level->captureButton()->setScale(1.0f);
    tap(kCapture);
    advance(0.13);
    EXPECT_FALSE(Director::instance().inTransition());
    advance(0.1);
    // Even without a picture the scene leaves and the end burst plays; a failed capture must not
    // strand the player in a level that is finished.
    EXPECT_TRUE(level->isLeaving());
    EXPECT_TRUE(level->burst->isActive());
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSnapShot");
}

TEST_F(FrameTest, ATakenPhotoShowsOnTheOverlayForThreeAndAHalfSecondsBeforeThePhotoScene) {
    drawFrames();
    PickerLevel* level = openLevel(AfterPhoto::PhotoScene);
    level->captureButton()->setScale(1.0f);
    tap(kCapture);
    std::string written = FileSystem::instance().writablePath("GalleryImageName.png");
    ASSERT_TRUE(FileSystem::exists(written));
    EXPECT_EQ(level->photoTimeline()->currentAnimation(), "snap");
    ASSERT_NE(level->photoSprite()->texture(), nullptr);
    EXPECT_EQ(level->photoSprite()->texture()->size(), Size(640.0f, 960.0f));
    // Checked from both sides of 3.5 s: the level is still there after 3.4 s and leaving after
    // 3.55 s. A step much longer than the second one would no longer notice a wait that had grown.
    advance(3.4);
    EXPECT_FALSE(level->isLeaving());
    advance(0.15);
    EXPECT_TRUE(level->isLeaving());
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSnapShot");
}

TEST_F(FrameTest, AStayingSceneGetsItsButtonsAtOnceAndItsPickerAfterThePhoto) {
    drawFrames();
    PickerLevel* level = openLevel(AfterPhoto::Resume);
    level->captureButton()->setScale(1.0f);
    tap(kCapture);
    // With Resume the buttons return as soon as the picture is taken, but the picker and the gate
    // wait out the photo's 3.5 s. A button that is visible again therefore cannot be used yet.
    EXPECT_TRUE(level->homeButton()->isVisible());
    EXPECT_TRUE(level->itemGrid()->categoryButton(0)->isVisible());
    EXPECT_FALSE(level->grid->isVisible());
    EXPECT_FALSE(settings::touchState.get());
    advance(3.55);
    EXPECT_TRUE(level->grid->isVisible());
    EXPECT_TRUE(settings::touchState.get());
    EXPECT_EQ(runningLayer(), level);
}

// --- the item grid ------------------------------------------------------------------------

TEST_F(FrameTest, ACategoryShowsOnlyItsCurrentPageAndPlaysItsSoundAfterTheGrid) {
    PickerLevel* level = openLevel();
    ItemGrid& grid = *level->itemGrid();
    audio().clearCalls();
    tap(kCategory[1]);
    EXPECT_EQ(grid.category(), 1);
    EXPECT_EQ(shown(grid, 1), (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_EQ(shown(grid, 0), std::vector<bool>(6, false));
    EXPECT_EQ(level->rootTimeline->currentAnimation(), "gridIn");
    // The grid stops every effect once a slot: the category's sound comes after.
    std::vector<std::string> calls = audio().callTexts();
    // The size is checked before the log is read from its end, since size() - 3 on a shorter list
    // would wrap round. The two stops match the two slots of a page, and rfind() with position 0
    // tests for a prefix, leaving the rest of the call's text free.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], "stopAllEffects");
    EXPECT_EQ(calls[calls.size() - 2], "stopAllEffects");
    EXPECT_EQ(calls.back().rfind("playEffect selection.mp3 once", 0), 0u) << calls.back();
}

TEST_F(FrameTest, UpOnTheLastPageShowsPageZeroAndDownOnPageZeroShowsTheLast) {
    PickerLevel* level = openLevel();
    ItemGrid& grid = *level->itemGrid();
    tap(kCategory[0]);
    struct Press {
        Vec2 arrow;
        int page;
    };
    // Three presses up run 1, 2 and back to 0; from there down goes to 2 and on through 1 and 0 to
    // 2 again. Ending on page 2 matters, because the category change below must find a page other
    // than the first still in place.
    const Press presses[] = {{kUp, 1}, {kUp, 2}, {kUp, 0}, {kDown, 2}, {kDown, 1}, {kDown, 0}, {kDown, 2}};
    for (const Press& p : presses) {
        tap(p.arrow);
        ASSERT_EQ(grid.page(), p.page);
        std::vector<bool> want(6, false);
        // Page 2 of two slots marks elements 4 and 5. All six are compared, so a page left visible
        // under the new one fails as surely as a missing one.
        want[p.page * 2] = want[p.page * 2 + 1] = true;
        EXPECT_EQ(shown(grid, 0), want) << "page " << p.page;
    }
    // Changing category keeps the page.
    tap(kCategory[1]);
    EXPECT_EQ(grid.page(), 2);
    EXPECT_TRUE(grid.thumbnail(1, 2, 0)->isVisible());
}

TEST_F(FrameTest, OnlyAShownThumbnailOfTheShownPickerCanBePicked) {
    struct Case {
        const char* what;
        int category;
        int ups;  // presses of the up arrow after opening the category
        bool hidePicker;
        int slot;
        // Counted through the pages as page * 2 + slot: two presses up and slot 0 give 4, one
        // press up and slot 1 give 3.
        int index;  // the item that flies, -1 for none
        const char* image;
    };
    const Case cases[] = {
        {"page 0 of category 0", 0, 0, false, 1, 1, "scenes/reward/Item_1.png"},
        {"page 2 hides page 0 at the same place", 0, 2, false, 0, 4, "scenes/reward/Item_4.png"},
        {"category 1 hides category 0", 1, 1, false, 1, 3, "scenes/reward/bItem_3.png"},
        {"a hidden picker", 0, 0, true, 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PickerLevel* level = openLevel();
        tap(kCategory[c.category]);
        for (int i = 0; i < c.ups; ++i) tap(kUp);
        // The picker is hidden after its category was opened, so the thumbnail keeps its own
        // visible flag and only the hidden column can stop the pick.
        if (c.hidePicker) level->grid->setVisible(false);
        tap(kSlot[c.slot]);
        // Longer than the 0.7 s flight, so an empty list means that nothing flew and not that the
        // item is still on its way.
        advance(0.8);
        if (c.index < 0) {
            EXPECT_TRUE(level->landings.empty());
            continue;
        }
        ASSERT_EQ(level->landings.size(), 1u);
        EXPECT_EQ(level->landings[0].category, c.category);
        EXPECT_EQ(level->landings[0].index, c.index);
        EXPECT_EQ(level->landings[0].image, c.image);
        EXPECT_EQ(level->landings[0].target, level->targets[c.category]);
        // The pick closes the grid.
        EXPECT_EQ(level->rootTimeline->currentAnimation(), "gridOut");
        EXPECT_EQ(shown(*level->itemGrid(), c.category), std::vector<bool>(6, false));
    }
}

// --- the item flight ---------------------------------------------------------------------

TEST_F(FrameTest, AnItemFliesToItsTargetInSevenTenthsWithItsTrailAndThenTheSparkle) {
    PickerLevel* level = openLevel();
    tap(kCategory[0]);
    tap(kSlot[0]);
    Vec2 targetAt = level->targets[0]->position();
    EXPECT_TRUE(level->trail->isActive());
    // The landing is pinned between 0.6 s and 0.75 s. Up to then the target must stay hidden,
    // otherwise the item would show in two places at once.
    advance(0.6);
    EXPECT_TRUE(level->landings.empty());
    EXPECT_FALSE(level->targets[0]->isVisible());
    advance(0.15);
    ASSERT_EQ(level->landings.size(), 1u);
    EXPECT_TRUE(level->targets[0]->isVisible());
    ASSERT_NE(level->targets[0]->texture(), nullptr);
    // Searched for and not compared, because the texture's source may carry a longer path in front
    // of the name.
    EXPECT_NE(level->targets[0]->texture()->source().find("scenes/reward/Item_0.png"), std::string::npos);
    EXPECT_FALSE(level->trail->isActive());
    EXPECT_EQ(level->trail->position(), targetAt);
    EXPECT_TRUE(level->sparkle->isActive());
    EXPECT_EQ(level->sparkle->position(), targetAt);
    // The flying copy is gone from the layer.
    for (Node* child : level->children()) {
        auto* s = dynamic_cast<Sprite*>(child);
        EXPECT_FALSE(s && child->localZOrder() == 5) << "a flying copy is left";
    }
    advance(1.05);
    EXPECT_FALSE(level->sparkle->isActive());
}

TEST_F(FrameTest, HomeDuringAnItemFlightLeavesAtOnceAndTheFlightNeverLands) {
    PickerLevel* level = openLevel();
    // Both are taken while the level still exists: the copied counter stays readable after the
    // level's end, and the Weak tells whether the level is really gone. Without the second check,
    // a count of 0 could come from a level that merely lingers.
    std::shared_ptr<int> landed = level->landed;
    Weak<Node> alive(level);
    tap(kCategory[0]);
    tap(kSlot[0]);
    advance(0.3);
    tap(kHome);
    EXPECT_TRUE(level->isLeaving());
    EXPECT_TRUE(Director::instance().inTransition());
    // One second covers the 0.5 s fade as well as the 0.4 s the flight had left, so a landing that
    // was still to come would have shown by now.
    advance(1.0);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(*landed, 0);
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
}

TEST_F(FrameTest, HomeInTheVeryFrameAFlightWouldLandStopsTheLanding) {
    // How many frames after the pick's touch-down the item lands.
    PickerLevel* first = openLevel();
    tap(kCategory[0]);
    // Only the touch-down is sent, because the count has to start at the same moment in both runs.
    // A full tap would add its own frames for the lift.
    touch(0, kSlot[0]);
    int framesToLand = 0;
    // The limit of 60 keeps the loop from running for ever if the item never lands; the assertion
    // after it then reports the failure.
    while (*first->landed == 0 && framesToLand < 60) {
        frames(1);
        ++framesToLand;
    }
    ASSERT_LT(framesToLand, 60);

    // The same pick on a fresh level, with home pressed in the landing frame: the press
    // comes before the frame's steps, and the leaving scene's landing does nothing.
    touch(2, kSlot[0]);
    PickerLevel* second = openLevel();
    std::shared_ptr<int> landed = second->landed;
    tap(kCategory[0]);
    touch(0, kSlot[0]);
    // Stops one frame short, and the frame that delivers the home press is the landing one. If the
    // first run needed 42 frames, 41 pass here and the press falls into the 42nd.
    frames(framesToLand - 1);
    ASSERT_EQ(*landed, 0);
    touch(0, kHome);
    EXPECT_TRUE(second->isLeaving());
    advance(1.0);
    EXPECT_EQ(*landed, 0);
}

// --- each level's own choices of the frame ------------------------------------------------

namespace {

// choose() changes the defaults before the level is built, since the frame takes its values in the
// constructor; check() then plays the finished level. Each row says in words what it expects, and
// that text is printed when it fails.
struct Variation {
    const char* what;
    void (*choose)(FrameValues&, GridOptions&);
    void (*check)(FrameTest&, PickerLevel&);
};

// What a level says, and what it shows: levels 5 and 10 next to the defaults of 8 and 9.
const Variation kVariations[] = {
    {"a category of the jewellery picker: sound first, no gridIn, picker shown, no stops",
     [](FrameValues&, GridOptions& o) {
         o.categorySound = "sounds/selection.mp3";
         o.categorySoundFirst = true;
         o.categoryPlaysGridIn = false;
         o.categoryShowsPicker = true;
         o.stopEffectsPerSlot = false;
     },
     [](FrameTest& t, PickerLevel& level) {
         // The picker is hidden first, so that its being visible after the tap can be credited to
         // categoryShowsPicker.
         level.grid->setVisible(false);
         t.audio().clearCalls();
         t.tap(kCategory[1]);
         EXPECT_EQ(level.itemGrid()->category(), 1);
         EXPECT_TRUE(level.grid->isVisible());
         EXPECT_NE(level.rootTimeline->currentAnimation(), "gridIn");
         std::vector<std::string> calls = t.audio().callTexts();
         ASSERT_FALSE(calls.empty());
         EXPECT_EQ(calls.front().rfind("playEffect sounds/selection.mp3 once", 0), 0u) << calls.front();
         for (const std::string& c : calls) EXPECT_NE(c, "stopAllEffects");
     }},
    {"a hidden category button is hit only where the level tests it regardless",
     [](FrameValues&, GridOptions& o) { o.categoryNeedsVisible = false; },
     [](FrameTest& t, PickerLevel& level) {
         // The button's own flag is cleared here, so this row shows the switch itself: with
         // categoryNeedsVisible off the tap still opens category 1.
         level.itemGrid()->categoryButton(1)->setVisible(false);
         t.tap(kCategory[1]);
         EXPECT_EQ(level.itemGrid()->category(), 1);
     }},
    {"a category button under a hidden parent is not hit on the free screens",
     [](FrameValues&, GridOptions&) {},
     [](FrameTest& t, PickerLevel& level) {
         // Hides the root and leaves the button's own flag set, so the hit test has to look at the
         // parents as well.
         level.levelRoot()->setVisible(false);
         t.tap(kCategory[1]);
         EXPECT_EQ(level.itemGrid()->category(), 0);
         // category() is 0 before anything has been opened too, so that value alone could not tell
         // an untouched grid from an opened first category.
         EXPECT_FALSE(level.itemGrid()->everOpened());
     }},
    {"every thumbnail carries its flat address as its tag",
     [](FrameValues&, GridOptions&) {},
     [](FrameTest&, PickerLevel& level) {
         ItemGrid& grid = *level.itemGrid();
         // The tag packs category, page and slot into decimal places: category 1, page 2, slot 1
         // is 100 + 20 + 1 = 121. This stays unique only while there are at most ten slots and ten
         // pages. The lookup of 121 on the column also shows that the thumbnails are its direct
         // children.
         for (int c = 0; c < 2; ++c)
             for (int p = 0; p < 3; ++p)
                 for (int s = 0; s < 2; ++s) EXPECT_EQ(grid.thumbnail(c, p, s)->tag(), c * 100 + p * 10 + s);
         EXPECT_EQ(level.grid->childByTag(121), grid.thumbnail(1, 2, 1));
     }},
    {"a pick that keeps the picker open, and a gridFunOut that hides the picker",
     [](FrameValues&, GridOptions& o) {
         o.pickClosesGrid = false;
         o.outPlaysGridOut = false;
         o.pickSpeaks = true;
         o.pickClicks = true;
     },
     [](FrameTest& t, PickerLevel& level) {
         t.tap(kCategory[0]);
         t.audio().clearCalls();
         t.tap(kSlot[0]);
         // Looks at the neighbour of the picked slot: still visible, it shows that the page as a
         // whole stayed open.
         EXPECT_TRUE(level.itemGrid()->thumbnail(0, 0, 1)->isVisible());
         EXPECT_NE(level.rootTimeline->currentAnimation(), "gridOut");
         // The speaking sound instead of "selectitem.mp3" (the picker levels' packs bring it).
         EXPECT_EQ(t.effectsNamed("selectitem.mp3"), 0);
         EXPECT_EQ(t.effectsNamed("pick.mp3"), 1);
         // Called directly because the pick no longer closes the grid in this row. With
         // outPlaysGridOut off, the picker must disappear through its visibility and not through
         // the timeline.
         level.gridFunOut();
         EXPECT_FALSE(level.grid->isVisible());
         EXPECT_NE(level.rootTimeline->currentAnimation(), "gridOut");
     }},
    {"a flight to a fixed point lands there, not on its target",
     [](FrameValues& v, GridOptions&) { v.flightLandsAt = Vec2{530.0f, 465.0f}; },
     [](FrameTest& t, PickerLevel& level) {
         t.tap(kCategory[0]);
         t.tap(kSlot[0]);
         t.advance(0.75);
         ASSERT_EQ(level.landings.size(), 1u);
         // Category 0's target stands at (300, 650), well away from this point, so an effect that
         // still followed the target would be noticed.
         EXPECT_EQ(level.trail->position(), Vec2(530.0f, 465.0f));
         EXPECT_EQ(level.sparkle->position(), Vec2(530.0f, 465.0f));
     }},
    {"a flight that holds the gate until half a second after its landing, its copy gone as it lands",
     [](FrameValues& v, GridOptions&) { v.flightClosesGate = true; },
     [](FrameTest& t, PickerLevel& level) {
         // Counts the sprites of order 5 among the layer's direct children, the mark of a flying
         // copy. Adding the condition to n works because true counts as 1.
         auto copies = [&level] {
             int n = 0;
             for (Node* child : level.children()) n += dynamic_cast<Sprite*>(child) && child->localZOrder() == 5;
             return n;
         };
         t.tap(kCategory[0]);
         t.tap(kSlot[0]);
         EXPECT_FALSE(settings::touchState.get());
         EXPECT_EQ(copies(), 1) << "no copy in flight";
         t.advance(0.75);
         ASSERT_EQ(level.landings.size(), 1u);
         EXPECT_EQ(copies(), 0) << "the copy stays on its target after the landing";
         EXPECT_FALSE(settings::touchState.get());
         EXPECT_EQ(level.settled, 0);
         // 0.75 s and 0.5 s make 1.25 s, just past the 0.7 s flight and the half second after it.
         // Before this step the gate must still be closed and nothing settled, although the item
         // has landed.
         t.advance(0.5);
         EXPECT_TRUE(settings::touchState.get());
         EXPECT_EQ(level.settled, 1);
     }},
    {"a photo without snap that opens the gate at once and shrinks away",
     [](FrameValues& v, GridOptions&) {
         v.photoSnaps = false;
         v.photoGateSeconds = 0.0;
         v.photoShows = PhotoShows::ShrinksAway;
     },
     [](FrameTest& t, PickerLevel& level) {
         // The renderer is set here because a table row can reach only the fixture's public part.
         // The level was built without one, which does no harm since the capture comes later.
         RenderService::instance().setRenderer(std::make_shared<RecordingRenderer>());
         level.captureButton()->setScale(1.0f);
         t.tap(kCapture);
         EXPECT_TRUE(settings::touchState.get());
         EXPECT_NE(level.photoTimeline()->currentAnimation(), "snap");
         EXPECT_TRUE(level.grid->isVisible());
         Sprite* shot = nullptr;
         for (Node* child : level.children()) {
             // The shrinking photo is a sprite of order 5 on the layer. A pointer to it is kept
             // because the order drops to 0 at the end, after which this search would miss it.
             if (child->localZOrder() == 5) shot = dynamic_cast<Sprite*>(child);
         }
         ASSERT_NE(shot, nullptr);
         // The photo starts at the middle of the 640 by 960 picture and ends at y -130, below the
         // bottom edge.
         EXPECT_EQ(shot->position(), Vec2(320.0f, 480.0f));
         t.advance(2.3);
         EXPECT_EQ(shot->position(), Vec2(480.0f, -130.0f));
         EXPECT_EQ(shot->localZOrder(), 0);
         EXPECT_EQ(t.runningLayer(), &level);
     }},
};

}  // namespace

TEST_F(FrameTest, EachLevelsChoicesOfTheFrameShowAsItSays) {
    for (const Variation& v : kVariations) {
        SCOPED_TRACE(v.what);
        // Fresh values for every row, so that one row's choices cannot leak into the next.
        FrameValues values = pickerValues(AfterPhoto::Resume);
        GridOptions options;
        v.choose(values, options);
        PickerLevel* level = openOwn(new PickerLevel(values, options));
        v.check(*this, *level);
        // All the rows run inside one test, and TearDown() does not come between them. A renderer
        // or a pending capture left by one row would otherwise change how the next one plays.
        ScreenCapture::instance().cancelAll();
        RenderService::instance().setRenderer(nullptr);
    }
}

// --- the drag proxy: one drag at a time -----------------------------------------------------

namespace {

struct DragCase {
    const char* what;
    void (*play)(FrameTest&, DragLevel&);
    // Read after play() has finished, with whatever the case left unfinished still standing: a
    // finger that was never lifted leaves its button hidden and the proxy shown.
    bool buttonShown[2];  // at the end, with every return home
    bool proxyShown;
};

// Queues the touch under a finger number of its own and runs no frame, so that a case can decide
// when it is delivered and what arrives together with it.
void down(FrameTest&, int id, Vec2 at) { EventDispatcher::instance().queueTouch(TouchPhase::Down, at, id); }

const DragCase kDragCases[] = {
    {"a second finger during a drag is refused; both lifted, every button is back",
     [](FrameTest& t, DragLevel& level) {
         down(t, 1, DragLevel::kButton[0]);
         t.frames(1);
         down(t, 2, DragLevel::kButton[1]);
         t.frames(1);
         EXPECT_EQ(level.draggedItem(), 0);
         EXPECT_TRUE(level.buttons[1]->isVisible());
         // The second finger's moves do not carry the item.
         EventDispatcher::instance().queueTouch(TouchPhase::Move, {600.0f, 100.0f}, 2);
         t.frames(1);
         EXPECT_NE(level.proxy->position(), Vec2(600.0f, 100.0f));
         // Both lifts are delivered in one frame, the refused finger's first. That one must not
         // end the drag for the finger that holds the item, and the 0.3 s afterwards give the
         // return time to finish.
         EventDispatcher::instance().queueTouch(TouchPhase::Up, DragLevel::kButton[1], 2);
         EventDispatcher::instance().queueTouch(TouchPhase::Up, DragLevel::kButton[0], 1);
         t.frames(1);
         t.advance(0.3);
     },
     {true, true},
     false},
    {"the same item grabbed again during its return stays hidden, and eaten stays hidden",
     [](FrameTest& t, DragLevel& level) {
         t.tap(DragLevel::kButton[0]);
         // A tap picks the item up and lets go of it at once, so the return has begun; 0.05 s
         // later it is still under way and the touch that follows falls in the middle of it.
         t.advance(0.05);
         t.touch(0, DragLevel::kButton[0]);
         EXPECT_EQ(level.draggedItem(), 0);
         EXPECT_FALSE(level.buttons[0]->isVisible());
         // The move onto the plate uses the item up, so the lift after it finds no drag and sends
         // nothing back. Button 0 must still be hidden once 0.3 s have passed, which also rules
         // out a leftover from the interrupted return.
         t.touch(1, DragLevel::kPlate);
         t.touch(2, DragLevel::kPlate);
         t.advance(0.3);
     },
     {false, true},
     false},
    {"another item grabbed during a return brings the first home at once",
     [](FrameTest& t, DragLevel& level) {
         t.tap(DragLevel::kButton[0]);
         t.advance(0.05);
         // The proxy is shared, so it cannot carry a returning item and a new one together. The
         // first button has to be visible again in the same step; this finger is never lifted,
         // hence the hidden button and the visible proxy at the end.
         t.touch(0, DragLevel::kButton[1]);
         EXPECT_TRUE(level.buttons[0]->isVisible());
         EXPECT_FALSE(level.buttons[1]->isVisible());
         EXPECT_EQ(level.draggedItem(), 1);
     },
     {true, false},
     true},
    {"a cancelled touch sends the item back as a lift does",
     [](FrameTest& t, DragLevel& level) {
         t.touch(0, DragLevel::kButton[1]);
         t.touch(1, {300.0f, 200.0f});
         // Phase 3 is the cancelled touch, where 0, 1 and 2 are down, move and up. The button
         // stays hidden until the return has ended, so it is checked once right away and once more
         // after 0.25 s.
         t.touch(3, {300.0f, 200.0f});
         EXPECT_FALSE(level.dragging());
         EXPECT_FALSE(level.buttons[1]->isVisible());
         t.advance(0.25);
     },
     {true, true},
     false},
};

}  // namespace

TEST_F(FrameTest, OneDragAtATimeAndEveryItemFindsItsWayHome) {
    for (const DragCase& c : kDragCases) {
        SCOPED_TRACE(c.what);
        DragLevel* level = openOwn(new DragLevel());
        c.play(*this, *level);
        EXPECT_EQ(level->buttons[0]->isVisible(), c.buttonShown[0]);
        EXPECT_EQ(level->buttons[1]->isVisible(), c.buttonShown[1]);
        EXPECT_EQ(level->proxy->isVisible(), c.proxyShown);
    }
}

// --- the faults mended -------------------------------------------------------------------

TEST_F(FrameTest, ThePanelRefusesItsButtonsWhileACaptureHoldsTheGate) {
    drawFrames();
    PickerLevel* level = openLevel(AfterPhoto::PhotoScene);
    level->levelEnd();
    advance(3.0);  // the panel pops in and takes touches
    ASSERT_NE(level->levelUpPanel(), nullptr);
    // levelEnd() has hidden the frame's capture button, so its scale and visibility are restored
    // by hand, and the capture is then started by a direct call instead of a tap.
    level->captureButton()->setScale(1.0f);
    level->captureButton()->setVisible(true);
    level->captureAction();
    ASSERT_FALSE(settings::touchState.get());
    // Where home is on the panel: nothing leaves while the photo is pending.
    tap(level->levelUpPanel()->homeButton()->parent()->toWorldSpace(level->levelUpPanel()->homeButton()->position()));
    afterFade();
    EXPECT_FALSE(Director::instance().inTransition());
    // The 0.6 s waited above already count towards the photo's 3.5 s, so 3.6 s more are ample. The
    // photo scene arriving in the end shows that the refused tap did not disturb the pending
    // capture.
    advance(3.6);
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSnapShot");
}

namespace {
// A screen whose building fails.
class Broken : public SceneFrame {
public:
    Broken() : SceneFrame(FrameValues{}) {}
    // A false result here makes createScene() give null, and the test below confirms that before
    // it relies on it.
    bool init() { return false; }
    static Broken* create() { return createScreen<Broken>(); }
    static Scene* createScene() { return createScreenScene<Broken>(); }
};
}  // namespace

TEST_F(FrameTest, ANextScreenThatCannotBeBuiltLeavesThePlayerWhereHeWas) {
    FrameValues values = pickerValues(AfterPhoto::Resume);
    values.nextScene = &Broken::createScene;
    // The next button would store 8, so a remaining 3 shows that the level number is not changed
    // when the next screen could not be built.
    settings::cLevel.set(3);
    PickerLevel* level = openOwn(new PickerLevel(values));
    EXPECT_EQ(Broken::createScene(), nullptr);
    tap(kNext);
    afterFade();
    EXPECT_EQ(runningLayer(), level);
    EXPECT_FALSE(level->isLeaving());
    EXPECT_EQ(settings::cLevel.get(), 3);
    // Still played once its fresh exit dialog lets go of the gate: the grid opens and home leaves.
    advance(kGateOpens);
    tap(kCategory[1]);
    EXPECT_EQ(level->itemGrid()->category(), 1);
    tap(kHome);
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
}
