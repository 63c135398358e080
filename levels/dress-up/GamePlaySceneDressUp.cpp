#include "levels/dress-up/GamePlaySceneDressUp.h"

#include "levels/stage/GamePlaySceneStage.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kDressUp{
    .level = 9,
    .voiceOver = "play_8.mp3",
    .captureHidden = false,
    .nextScene = &GamePlaySceneStage::createScene,
    .nextLevelIndex = 9,
    .afterPhoto = AfterPhoto::Resume,
    .flightStartScale = 0.5f,
    .flightEndScale = 0.5f,
};
}  // namespace

GamePlaySceneDressUp::GamePlaySceneDressUp() : SceneFrame(kDressUp) {}

GamePlaySceneDressUp* GamePlaySceneDressUp::create() { return createScreen<GamePlaySceneDressUp>(); }

loom::Scene* GamePlaySceneDressUp::createScene() { return createScreenScene<GamePlaySceneDressUp>(); }
