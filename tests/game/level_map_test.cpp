// The level map: the intro keeps the huts asleep, the stored level chooses the
// highlight, each hut starts its own level whatever is stored, the trail follows a
// finger, and home leads back to the main menu.

#include <gtest/gtest.h>

#include <string>

#include "app/Settings.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu_item.h"
#include "flow/GamePlaySceneSelection.h"
#include "game/support/game_fixture.h"
#include "game/support/level_touch.h"

using namespace loom;
using namespace loom::testing;

namespace {

constexpr double kGateOpens = 3.1;  // the exit dialog holds the gate for the first 3 s

std::string hut(int i) { return "hut_" + std::to_string(i); }

class LevelMap : public GameTest {
protected:
    // The level is stored before the scene is created, because the map takes its highlight from
    // the store. The result is null if the running layer is not the map.
    GamePlaySceneSelection* open(int storedLevel) {
        settings::cLevel.set(storedLevel);
        runFirst(GamePlaySceneSelection::createScene());
        map_ = dynamic_cast<GamePlaySceneSelection*>(runningLayer());
        return map_;
    }
    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }
    ParticleSystem* trail() { return particlesFrom(map_, "particles/moveParticle.plist"); }
    ParticleSystem* click() { return particlesFrom(map_, "particles/click.plist"); }

    GamePlaySceneSelection* map_ = nullptr;
};

}  // namespace

TEST_F(LevelMap, AHutDoesNothingInTheFirstSecondsButShowTheClickAndTheTrail) {
    ASSERT_NE(open(0), nullptr);
    advance(1.0);
    // Open the gate early: only the intro holds the huts now.
    settings::touchState.set(true);
    // The hut must not start its level, yet both particle systems move to the finger, so the touch
    // does arrive and it is the hut that refuses it.
    tap(centreOf(hut(3)));
    EXPECT_EQ(runningLayer(), map_);
    EXPECT_EQ(settings::cLevel.get(), 0);
    EXPECT_EQ(click()->position(), centreOf(hut(3)));
    EXPECT_EQ(trail()->position(), centreOf(hut(3)));

    // Ready 0.3 s + 1.66 s after the fade: on frame 59.
    frames(58 - 32);
    // 0.3 + 1.66 = 1.96 s is 58.8 frames at 30 a second: frame 58 is still too early and 59 is the
    // first one past it.
    EXPECT_FALSE(map_->isReady());
    frames(1);
    EXPECT_TRUE(map_->isReady());
}

class LevelMapHighlight : public LevelMap, public ::testing::WithParamInterface<int> {};

TEST_P(LevelMapHighlight, TheStoredLevelChoosesTheHutThatBreathes) {
    open(GetParam());
    // Two seconds lie just past the 1.96 s at which the map becomes ready and its highlight
    // starts.
    advance(2.0);
    EXPECT_EQ(map_->rootTimeline()->currentAnimation(), "ready_" + std::to_string(GetParam()));
    EXPECT_TRUE(map_->rootTimeline()->isLooping());
}

INSTANTIATE_TEST_SUITE_P(Stored, LevelMapHighlight, ::testing::Values(0, 4, 9));

TEST_F(LevelMap, AStoredLevelOutsideTheMapHighlightsNoHut) {
    open(12);
    advance(2.0);
    // An index with no hut leaves the timeline without an animation, but the map must still become
    // ready or its huts would stay asleep.
    EXPECT_EQ(map_->rootTimeline()->currentAnimation(), "");
    EXPECT_TRUE(map_->isReady());
}

struct HutCase {
    int hut;
    const char* level;
};

class LevelMapHut : public LevelMap, public ::testing::WithParamInterface<HutCase> {};

TEST_P(LevelMapHut, StartsItsOwnLevelAndStoresItsIndexWhateverWasStored) {
    // Zero is stored for all ten cases, so for huts 1 to 9 a level chosen from the store instead
    // of the tapped hut would show up as the wrong class.
    open(0);
    advance(kGateOpens);
    tap(centreOf(hut(GetParam().hut)));
    EXPECT_EQ(settings::cLevel.get(), GetParam().hut);
    EXPECT_EQ(timesPlayed(audio(), "sounds/selection.mp3"), 1);
    // The scene changes through a fade, so the new layer is checked after 0.6 s, while the index
    // is stored at the tap itself.
    advance(0.6);
    EXPECT_EQ(runningClass(), GetParam().level);
}

// Hut indexes start at zero: hut 4 opens the level that LevelUp starts as number 5.
INSTANTIATE_TEST_SUITE_P(
    TenHuts, LevelMapHut,
    ::testing::Values(HutCase{0, "GamePlaySceneWakeUp"}, HutCase{1, "GamePlaySceneCleaning"},
                      HutCase{2, "GamePlaySceneStitching"}, HutCase{3, "GamePlaySceneStitchingB"},
                      HutCase{4, "GamePlaySceneJeweleryMaking"}, HutCase{5, "GamePlaySceneSpa"},
                      HutCase{6, "GamePlaySceneHairStyle"}, HutCase{7, "GamePlaySceneMakeUp"},
                      HutCase{8, "GamePlaySceneDressUp"}, HutCase{9, "GamePlaySceneStage"}),
    [](const ::testing::TestParamInfo<HutCase>& p) { return "Hut" + std::to_string(p.param.hut); });

TEST_F(LevelMap, ADragOnEmptyGroundLeavesATrailThatStopsWhenTheFingerLifts) {
    open(0);
    advance(kGateOpens);
    // The trail follows the three touch phases: down starts it, a move carries it along, up stops
    // it. The point lies away from the huts, so no level starts.
    touch(0, {600.0f, 40.0f});
    EXPECT_TRUE(trail()->isActive());
    touch(1, {560.0f, 90.0f});
    EXPECT_EQ(trail()->position(), (Vec2{560.0f, 90.0f}));
    touch(2, {560.0f, 90.0f});
    EXPECT_FALSE(trail()->isActive());
    EXPECT_EQ(runningLayer(), map_);
}

TEST_F(LevelMap, TheSoundButtonComesAfterTheIntroAndHomeLeadsToTheMainMenu) {
    // A stored level other than 0 is needed here, or the last check could not tell the main menu's
    // write from the starting value.
    open(6);
    EXPECT_EQ(map_->soundItem(), nullptr);
    advance(kGateOpens);
    ASSERT_NE(map_->soundItem(), nullptr);
    EXPECT_EQ(map_->soundItem()->position(), (Vec2{140.0f, 50.0f}));
    EXPECT_FALSE(map_->nextButton()->isVisible());

    tap({60.0f, 50.0f});
    advance(0.6);
    EXPECT_EQ(runningClass(), "MainMenu");
    // The main menu points the map at level 1 again.
    EXPECT_EQ(settings::cLevel.get(), 0);
}
