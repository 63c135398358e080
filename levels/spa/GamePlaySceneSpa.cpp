#include "levels/spa/GamePlaySceneSpa.h"

#include "levels/hair-style/GamePlaySceneHairStyle.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kSpa{
    .level = 6,
    .voiceOver = "play_5.mp3",
    .nextScene = &GamePlaySceneHairStyle::createScene,
    .nextLevelIndex = 6,
};
}  // namespace

GamePlaySceneSpa::GamePlaySceneSpa() : SceneFrame(kSpa) {}

GamePlaySceneSpa* GamePlaySceneSpa::create() { return createScreen<GamePlaySceneSpa>(); }

loom::Scene* GamePlaySceneSpa::createScene() { return createScreenScene<GamePlaySceneSpa>(); }
