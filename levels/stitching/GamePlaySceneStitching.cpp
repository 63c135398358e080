#include "levels/stitching/GamePlaySceneStitching.h"

#include "levels/stitching-b/GamePlaySceneStitchingB.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kStitching{
    .level = 3,
    .voiceOver = "play_2.mp3",
    .soundButton = {490.0f, 860.0f},
    .nextScene = &GamePlaySceneStitchingB::createScene,
    .nextLevelIndex = 3,
};
}  // namespace

GamePlaySceneStitching::GamePlaySceneStitching() : SceneFrame(kStitching) {}

GamePlaySceneStitching* GamePlaySceneStitching::create() { return createScreen<GamePlaySceneStitching>(); }

loom::Scene* GamePlaySceneStitching::createScene() { return createScreenScene<GamePlaySceneStitching>(); }
