// The level-end panel over a finished level: the rewards it deals, its quiet first
// 2.3 s, where its buttons lead and what they record, the last level's game end with
// its photo button, and the level progression by number.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/core/random.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "flow/LevelUp.h"
#include "game/support/game_fixture.h"
#include "levels/frame/SceneFrame.h"
#include "levels/stage/GamePlaySceneStage.h"

using namespace loom;

namespace {

constexpr double kGateOpens = 3.1;
constexpr double kPanelReady = 2.4;  // the entry sequence: 0.3 s, the congratulation, 2 s
// The panel's buttons on screen once they have popped in.
constexpr Vec2 kPanelHome{180.0f, 290.0f};
constexpr Vec2 kPanelReplay{320.0f, 290.0f};
constexpr Vec2 kPanelNext{460.0f, 290.0f};
constexpr Vec2 kNowhere{600.0f, 60.0f};

// Level 10 alone gets a place for the photo button and no next button, as nothing follows it.
// Other numbers keep the FrameValues defaults.
FrameValues finishingValues(int level) {
    FrameValues v;
    v.level = level;
    if (level == 10) {
        v.capture = {500.0f, 860.0f};
        v.nextShown = false;
    }
    return v;
}

// A level that does nothing but end when told to; it counts the touches that reach it.
class FinishingLevel : public SceneFrame {
public:
    explicit FinishingLevel(int level) : SceneFrame(finishingValues(level)) {}
    ParticleSystem* burst = nullptr;
    int touches = 0;

protected:
    // The burst is handed to the frame as its end burst, and the level never starts it itself. A
    // test that finds it active therefore knows the level end did so.
    void buildContent() override {
        burst = addParticles("particles/endScene.plist");
        setEndBurst(burst);
    }
    bool ownTouchBegan(const Touch&, Vec2) override {
        ++touches;
        return true;
    }
};

// Gives the part after the last slash. A path without one is returned whole, because npos + 1
// wraps to 0. A missing sprite or texture gives an empty string.
std::string fileName(const Sprite* s) {
    if (!s || !s->texture()) return "";
    const std::string& path = s->texture()->source();
    return path.substr(path.rfind('/') + 1);
}

class LevelUpTest : public loom::testing::GameTest {
protected:
    // The level is initialised before it joins the scene. It is autoreleased, so the scene keeps
    // it alive and the returned pointer holds just as long as that scene does. The wait then
    // brings the level past its closed gate.
    FinishingLevel* openLevel(int number) {
        auto* level = new FinishingLevel(number);
        EXPECT_TRUE(level->init());
        Scene* scene = make<Scene>();
        scene->addChild(autoreleased(level));
        runFirst(scene);
        advance(kGateOpens);
        return level;
    }

    // The level's last step done: the panel comes, and is ready after its entry sequence.
    LevelUp* finish(FinishingLevel* level, bool waitTillReady = true) {
        level->levelEnd();
        if (waitTillReady) advance(kPanelReady);
        return level->levelUpPanel();
    }

    void afterFade() { advance(0.6); }
    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }

    int effects() {
        int n = 0;
        for (const AudioCall& c : audio().calls()) n += c.op == "playEffect";
        return n;
    }
    int effectsNamed(const std::string& name) {
        int n = 0;
        for (const AudioCall& c : audio().calls()) n += c.op == "playEffect" && c.sound.name == name;
        return n;
    }
};

}  // namespace

// --- the rewards -------------------------------------------------------------------------

TEST_F(LevelUpTest, DealsEightDifferentRewardsWithTheBigOneMatchingTheFirstWhateverTheDraws) {
    Layer* owner = make<Layer>();
    // The seeds include small, large and beyond-signed values (4000000000 exceeds 2147483647), so
    // the deal does not rest on one lucky order.
    for (uint32_t seed : {1u, 2u, 3u, 7u, 42u, 1234u, 99991u, 4000000000u}) {
        SCOPED_TRACE(seed);
        Random::seed(seed);
        LevelUp* panel = LevelUp::createLevelUp(nullptr, owner, 2);
        ASSERT_NE(panel, nullptr);
        std::set<std::string> pictures;
        for (int i = 0; i < LevelUp::kRewards; ++i) pictures.insert(fileName(panel->rewardItem(i)));
        // A set drops duplicates, so eight names from the dealt items mean that no reward came
        // twice. The loop after it checks that they are exactly Item_0 to Item_7.
        EXPECT_EQ(pictures.size(), 8u);
        for (int g = 0; g < 8; ++g) EXPECT_EQ(pictures.count("Item_" + std::to_string(g) + ".png"), 1u);
        // The big picture's file is the first reward's name with a "b" in front: Item_3.png goes
        // with bItem_3.png.
        EXPECT_EQ(fileName(panel->bigReward()), "b" + fileName(panel->rewardItem(0)));
        // All eight are dealt: nothing is left, found after one more draw.
        EXPECT_EQ(panel->generateN(), -1);
        const uint64_t afterExhausted = Random::state();
        // The same seed is dealt again and one number drawn by hand. Equal states mean that the
        // call which returned -1 also took one number, so later random choices keep their
        // sequence.
        Random::seed(seed);
        ASSERT_NE(LevelUp::createLevelUp(nullptr, owner, 2), nullptr);
        Random::next();
        EXPECT_EQ(afterExhausted, Random::state()) << "the ninth draw took other than one number";
    }
}

// --- the level end -----------------------------------------------------------------------

TEST_F(LevelUpTest, ALevelEndHandsOverToThePanelWithTheFramesButtonsGoneAndTheGateOpen) {
    FinishingLevel* level = openLevel(4);
    // The gate is shut beforehand, so finding it open proves that the level end opened it.
    settings::touchState.set(false);
    LevelUp* panel = finish(level, false);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), level);
    EXPECT_EQ(panel->localZOrder(), 20);
    EXPECT_EQ(panel->level(), 4);
    EXPECT_TRUE(settings::touchState.get());
    EXPECT_FALSE(level->homeButton()->isVisible());
    EXPECT_FALSE(level->nextButton()->isVisible());
    EXPECT_FALSE(level->captureButton()->isVisible());
    EXPECT_FALSE(level->soundMenu()->isVisible());
    EXPECT_EQ(level->homeButton()->scale(), 0.0f);
    EXPECT_EQ(level->nextButton()->scale(), 0.0f);
    int successes = 0;
    // One of three success sounds is picked at random, so the counts are added up and must come to
    // one whichever it was.
    for (int i = 0; i < 3; ++i) successes += effectsNamed("sounds/success_" + std::to_string(i) + ".mp3");
    EXPECT_EQ(successes, 1);
    // The burst and the panel's animation are looked at one frame after the handover.
    frames(1);
    EXPECT_TRUE(level->burst->isActive());
    EXPECT_EQ(panel->panelTimeline()->currentAnimation(), "popInLevel");
}

TEST_F(LevelUpTest, TouchesInThePanelsFirstTwoPointThreeSecondsDoNothingAndMakeNoSound) {
    FinishingLevel* level = openLevel(2);
    LevelUp* panel = finish(level, false);
    // At 2.2 s the panel is still inside its quiet time, so it lets the touch pass to the level,
    // whose counter goes to 1. The further 0.2 s makes it active, and the same tap then leads
    // home.
    advance(2.2);
    audio().clearCalls();
    tap(kPanelHome);
    EXPECT_EQ(effects(), 0);
    EXPECT_FALSE(Director::instance().inTransition());
    // The touch went on to the level below.
    EXPECT_EQ(level->touches, 1);
    advance(0.2);
    ASSERT_TRUE(panel->isActive());
    tap(kPanelHome);
    EXPECT_EQ(effectsNamed("sounds/selection.mp3"), 1);
    // Leaving removes every listener at once: the press does not reach the level.
    EXPECT_EQ(level->touches, 1);
    EXPECT_TRUE(level->isLeaving());
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
}

TEST_F(LevelUpTest, EveryTouchOnAReadyPanelClicksEvenOffItsButtons) {
    LevelUp* panel = finish(openLevel(5));
    ASSERT_TRUE(panel->isActive());
    audio().clearCalls();
    // The click belongs to the panel as a whole, not to its buttons, so a touch on empty ground
    // sounds but starts nothing.
    tap(kNowhere);
    EXPECT_EQ(effectsNamed("sounds/selection.mp3"), 1);
    EXPECT_FALSE(Director::instance().inTransition());
}

TEST_F(LevelUpTest, HomePointsTheMapAtTheLevelAfterTheFinishedOneAndAtTheFirstAfterTheLast) {
    // The number of a finished level, counted from 1, is also the zero-based index of the next:
    // finishing 3 writes 3, the fourth hut. Level 10 has no next and wraps to 0.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {10, 0}};
    for (auto [level, written] : cases) {
        SCOPED_TRACE(level);
        // 42 is no level's index, so a write that never happened cannot pass for the right value.
        settings::cLevel.set(42);
        finish(openLevel(level));
        tap(kPanelHome);
        EXPECT_EQ(settings::cLevel.get(), written);
        afterFade();
        EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
    }
}

TEST_F(LevelUpTest, ReplayAndNextStartTheirLevelAndRecordTheOneAfterIt) {
    struct Case {
        int level;
        Vec2 button;
        int written;
        const char* starts;
    };
    // Replay starts the finished level n and next starts n + 1; what is stored is the number of
    // the level started. Next after 7 starts 8 and stores 8, while replaying 10 wraps to 0.
    const Case cases[] = {
        {10, kPanelReplay, 0, "GamePlaySceneStage"},
        {3, kPanelReplay, 3, "GamePlaySceneStitching"},
        {7, kPanelNext, 8, "GamePlaySceneMakeUp"},
        {1, kPanelNext, 2, "GamePlaySceneCleaning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.starts);
        finish(openLevel(c.level));
        tap(c.button);
        EXPECT_EQ(settings::cLevel.get(), c.written);
        afterFade();
        EXPECT_EQ(runningClass(), c.starts);
    }
}

// --- the game end ------------------------------------------------------------------------

TEST_F(LevelUpTest, TheGameEndOffersNoNextAndLendsItsPhotoButtonToTheLastLevel) {
    FinishingLevel* level = openLevel(10);
    LevelUp* panel = finish(level);
    EXPECT_EQ(panel->panelTimeline()->currentAnimation(), "popInGame");
    EXPECT_FALSE(panel->nextButton()->isVisible());
    EXPECT_EQ(panel->nextButton()->scale(), 0.0f);
    // The frame and the panel must hold the very same button. The level's own was hidden at its
    // end, and the photo is now taken through the panel's.
    ASSERT_EQ(level->captureButton(), panel->getCaptureBtn());
    EXPECT_TRUE(level->captureButton()->isVisible());
    EXPECT_EQ(level->captureButton()->scale(), 1.0f);

    // Where next would be lies the photo button: it takes the photo, no eleventh level.
    settings::cLevel.set(5);
    tap(kPanelNext);
    EXPECT_EQ(settings::cLevel.get(), 5);
    EXPECT_EQ(effectsNamed("sounds/camera.mp3"), 1);
    EXPECT_FALSE(panel->isVisible());
    // Nothing draws in this run, so the capture fails; the photo scene opens all the same.
    advance(0.25);
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSnapShot");
}

TEST_F(LevelUpTest, APressThatStartsNoSceneKeepsThePanelsTouchHandling) {
    // A panel for a level outside 1-10: its replay starts nothing.
    FinishingLevel* level = openLevel(0);
    finish(level);
    // Replay on level 0 asks for number 0, which is stored but starts no scene. The panel must not
    // drop its listeners then, or the home tap below would find nothing to answer it.
    tap(kPanelReplay);
    EXPECT_EQ(settings::cLevel.get(), 0);
    EXPECT_FALSE(Director::instance().inTransition());
    EXPECT_FALSE(level->isLeaving());
    tap(kPanelHome);
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
}

// --- starting a level by number -----------------------------------------------------------

TEST_F(LevelUpTest, RunSceneNumberStartsLevelsOneToTenAndRecordsTheNextIndex) {
    struct Case {
        unsigned n;
        int written;
        const char* starts;  // null: nothing starts
    };
    const Case cases[] = {
        {1, 1, "GamePlaySceneWakeUp"},       {2, 2, "GamePlaySceneCleaning"},
        {3, 3, "GamePlaySceneStitching"},    {4, 4, "GamePlaySceneStitchingB"},
        {5, 5, "GamePlaySceneJeweleryMaking"}, {6, 6, "GamePlaySceneSpa"},
        {7, 7, "GamePlaySceneHairStyle"},    {8, 8, "GamePlaySceneMakeUp"},
        {9, 9, "GamePlaySceneDressUp"},      {10, 0, "GamePlaySceneStage"},
        {0, 0, nullptr},                     {11, 11, nullptr},
        {12, 12, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        settings::cLevel.set(42);
        Node* before = runningLayer();
        // Nothing runs before the first case, so a bare layer owns that panel. Later panels belong
        // to the layer the case before left running, and an out-of-range number must leave that
        // one in place.
        Layer* owner = before ? static_cast<Layer*>(before) : make<Layer>();
        LevelUp* panel = LevelUp::createLevelUp(nullptr, owner, 1);
        panel->runSceneNumber(c.n);
        EXPECT_EQ(settings::cLevel.get(), c.written);
        afterFade();
        if (c.starts) {
            EXPECT_EQ(runningClass(), c.starts);
        } else {
            EXPECT_EQ(runningLayer(), before);
        }
    }
}
