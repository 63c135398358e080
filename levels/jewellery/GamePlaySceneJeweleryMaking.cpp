#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"

#include "levels/spa/GamePlaySceneSpa.h"
#include "shell/ScreenFactory.h"

namespace {
const FrameValues kJeweleryMaking{
    .level = 5,
    .voiceOver = "play_4.mp3",
    .capture = {-140.0f, 860.0f},
    .captureHidden = false,
    .nextScene = &GamePlaySceneSpa::createScene,
    .nextLevelIndex = 5,
    .afterPhoto = AfterPhoto::Resume,
};
}  // namespace

GamePlaySceneJeweleryMaking::GamePlaySceneJeweleryMaking() : SceneFrame(kJeweleryMaking) {}

GamePlaySceneJeweleryMaking* GamePlaySceneJeweleryMaking::create() {
    return createScreen<GamePlaySceneJeweleryMaking>();
}

loom::Scene* GamePlaySceneJeweleryMaking::createScene() { return createScreenScene<GamePlaySceneJeweleryMaking>(); }
