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

using namespace loom;

namespace {

// Where things are on the picker level (design points).
constexpr Vec2 kHome{40.0f, 860.0f};
constexpr Vec2 kNext{580.0f, 860.0f};
constexpr Vec2 kCapture{60.0f, 780.0f};
constexpr Vec2 kCategory[2] = {{100.0f, 400.0f}, {100.0f, 250.0f}};
// The picker column stands at (400, 150); these are its slots and arrows in the world.
constexpr Vec2 kSlot[2] = {{500.0f, 600.0f}, {500.0f, 500.0f}};
constexpr Vec2 kUp{500.0f, 750.0f};
constexpr Vec2 kDown{500.0f, 350.0f};
constexpr Vec2 kNowhere{320.0f, 100.0f};
constexpr double kGateOpens = 3.1;  // the exit dialog holds the gate for a scene's first 3 s

constexpr const char* kGridTimeline = R"({
  "root": {"name": "pickerRoot"},
  "timeline": {"fps": 60, "animations": {"inComing": [0, 10], "gridIn": [20, 30], "gridOut": [40, 50]}}
})";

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
    explicit PickerLevel(const FrameValues& values) : SceneFrame(values) {}

    struct Landing {
        int category;
        std::string image;
        Node* target;
        int index;
    };
    std::vector<Landing> landings;
    // Outlives the level: counts landings even after the scene is gone.
    std::shared_ptr<int> landed = std::make_shared<int>(0);
    ParticleSystem* trail = nullptr;
    ParticleSystem* sparkle = nullptr;
    ParticleSystem* burst = nullptr;
    Timeline* rootTimeline = nullptr;
    Node* grid = nullptr;
    Sprite* targets[2] = {};

protected:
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

    void finishContent() override {
        Node* root = levelRoot();
        grid = make<Node>();
        grid->setPosition(400.0f, 150.0f);
        grid->setContentSize({200.0f, 700.0f});
        root->addChild(grid, 2);
        ItemGrid& items = makeGrid();
        items.setPicker(grid, spriteAt(grid, "next_btn.png", {100.0f, 600.0f}, 0.5f, "up"),
                        spriteAt(grid, "next_btn.png", {100.0f, 200.0f}, 0.5f, "down"));
        for (int c = 0; c < 2; ++c) {
            targets[c] = spriteAt(root, "soundOff.png", {300.0f, 650.0f - 200.0f * c}, 1.0f, "target");
            targets[c]->setVisible(false);
            const char* base = c == 0 ? "scenes/reward/Item_" : "scenes/reward/bItem_";
            items.addCategory(spriteAt(root, "capture.png", kCategory[c], 0.6f, "category"), base, targets[c]);
        }
        items.setPaging(3, 2);
        items.setRootTimeline(rootTimeline);
        items.fillThumbnails([](int, int) { return std::string("home.png"); },
                             {{100.0f, 450.0f}, {100.0f, 350.0f}}, 3, 0.5f);
    }

    bool ownTouchBegan(const Touch& touch, Vec2 at) override {
        ItemGrid::Touched what = itemGrid()->touch(touch, at);
        return what != ItemGrid::Touched::Category && what != ItemGrid::Touched::Arrow;
    }

    void itemLanded(int category, const std::string& image, Node* target, int index) override {
        landings.push_back({category, image, target, index});
        ++*landed;
        SceneFrame::itemLanded(category, image, target, index);
    }
};

class FrameTest : public loom::testing::GameTest {
protected:
    void TearDown() override {
        ScreenCapture::instance().cancelAll();
        RenderService::instance().setRenderer(nullptr);
        GameTest::TearDown();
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

    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }

    int effectsNamed(const std::string& name) {
        int n = 0;
        for (const AudioCall& c : audio().calls()) {
            if (c.op == "playEffect" && c.sound.name == name) ++n;
        }
        return n;
    }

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
    const char* name;
    Scene* (*scene)();
    const char* voiceOver;
    Vec2 soundButton;
    const char* nextClass;  // null: no next
    int nextIndex;
};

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
        settings::cLevel.set(42);
        runFirst(GetParam().scene());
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
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(kLevelCases),
                         [](const ::testing::TestParamInfo<LevelCase>& p) { return std::string(p.param.name); });

// --- frame buttons and the gate -----------------------------------------------------------

TEST_F(FrameTest, HomeAndNextDoNothingWhileACaptureHoldsTheGate) {
    drawFrames();
    PickerLevel* level = openLevel(AfterPhoto::Resume);
    level->captureButton()->setScale(1.0f);
    tap(kCapture);
    ASSERT_FALSE(settings::touchState.get());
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
    PickerLevel* level = openLevel(AfterPhoto::PhotoScene);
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
    const Press presses[] = {{kUp, 1}, {kUp, 2}, {kUp, 0}, {kDown, 2}, {kDown, 1}, {kDown, 0}, {kDown, 2}};
    for (const Press& p : presses) {
        tap(p.arrow);
        ASSERT_EQ(grid.page(), p.page);
        std::vector<bool> want(6, false);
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
        if (c.hidePicker) level->grid->setVisible(false);
        tap(kSlot[c.slot]);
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
    advance(0.6);
    EXPECT_TRUE(level->landings.empty());
    EXPECT_FALSE(level->targets[0]->isVisible());
    advance(0.15);
    ASSERT_EQ(level->landings.size(), 1u);
    EXPECT_TRUE(level->targets[0]->isVisible());
    ASSERT_NE(level->targets[0]->texture(), nullptr);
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
    std::shared_ptr<int> landed = level->landed;
    Weak<Node> alive(level);
    tap(kCategory[0]);
    tap(kSlot[0]);
    advance(0.3);
    tap(kHome);
    EXPECT_TRUE(level->isLeaving());
    EXPECT_TRUE(Director::instance().inTransition());
    advance(1.0);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(*landed, 0);
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
}

TEST_F(FrameTest, HomeInTheVeryFrameAFlightWouldLandStopsTheLanding) {
    // How many frames after the pick's touch-down the item lands.
    PickerLevel* first = openLevel();
    tap(kCategory[0]);
    touch(0, kSlot[0]);
    int framesToLand = 0;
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
    frames(framesToLand - 1);
    ASSERT_EQ(*landed, 0);
    touch(0, kHome);
    EXPECT_TRUE(second->isLeaving());
    advance(1.0);
    EXPECT_EQ(*landed, 0);
}
