#include "levels/cleaning/GamePlaySceneCleaning.h"

#include "levels/stitching/GamePlaySceneStitching.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kCleaning{
    .level = 2,
    .voiceOver = "play_1.mp3",
    .nextScene = &GamePlaySceneStitching::createScene,
    .nextLevelIndex = 2,
};
}  // namespace

GamePlaySceneCleaning::GamePlaySceneCleaning() : SceneFrame(kCleaning) {}

GamePlaySceneCleaning* GamePlaySceneCleaning::create() { return createScreen<GamePlaySceneCleaning>(); }

loom::Scene* GamePlaySceneCleaning::createScene() { return createScreenScene<GamePlaySceneCleaning>(); }
