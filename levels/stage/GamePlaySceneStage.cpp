#include "levels/stage/GamePlaySceneStage.h"

#include "shell/ScreenFactory.h"

namespace {
const FrameValues kStage{
    .level = 10,
    .voiceOver = "play_9.mp3",
    .capture = {500.0f, 860.0f},
    .nextShown = false,
};
}  // namespace

GamePlaySceneStage::GamePlaySceneStage() : SceneFrame(kStage) {}

GamePlaySceneStage* GamePlaySceneStage::create() { return createScreen<GamePlaySceneStage>(); }

loom::Scene* GamePlaySceneStage::createScene() { return createScreenScene<GamePlaySceneStage>(); }
