#include "levels/stitching-b/GamePlaySceneStitchingB.h"

#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kStitchingB{
    .level = 4,
    .voiceOver = "play_3.mp3",
    .soundButton = {490.0f, 860.0f},
    .nextScene = &GamePlaySceneJeweleryMaking::createScene,
    .nextLevelIndex = 4,
};
}  // namespace

GamePlaySceneStitchingB::GamePlaySceneStitchingB() : SceneFrame(kStitchingB) {}

GamePlaySceneStitchingB* GamePlaySceneStitchingB::create() { return createScreen<GamePlaySceneStitchingB>(); }

loom::Scene* GamePlaySceneStitchingB::createScene() { return createScreenScene<GamePlaySceneStitchingB>(); }
