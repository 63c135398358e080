#include "levels/hair-style/GamePlaySceneHairStyle.h"

#include "levels/make-up/GamePlaySceneMakeUp.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kHairStyle{
    .level = 7,
    .voiceOver = "play_6.mp3",
    .nextScene = &GamePlaySceneMakeUp::createScene,
    .nextLevelIndex = 7,
};
}  // namespace

GamePlaySceneHairStyle::GamePlaySceneHairStyle() : SceneFrame(kHairStyle) {}

GamePlaySceneHairStyle* GamePlaySceneHairStyle::create() { return createScreen<GamePlaySceneHairStyle>(); }

loom::Scene* GamePlaySceneHairStyle::createScene() { return createScreenScene<GamePlaySceneHairStyle>(); }
