#include "levels/make-up/GamePlaySceneMakeUp.h"

#include "levels/dress-up/GamePlaySceneDressUp.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kMakeUp{
    .level = 8,
    .voiceOver = "play_7.mp3",
    .captureHidden = false,
    .nextScene = &GamePlaySceneDressUp::createScene,
    .nextLevelIndex = 8,
    .afterPhoto = AfterPhoto::Resume,
    .flightStartScale = 0.5f,
    .flightEndScale = 0.5f,
};
}  // namespace

GamePlaySceneMakeUp::GamePlaySceneMakeUp() : SceneFrame(kMakeUp) {}

GamePlaySceneMakeUp* GamePlaySceneMakeUp::create() { return createScreen<GamePlaySceneMakeUp>(); }

loom::Scene* GamePlaySceneMakeUp::createScene() { return createScreenScene<GamePlaySceneMakeUp>(); }
