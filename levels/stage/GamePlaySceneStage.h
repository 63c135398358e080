#pragma once
// Level 10, the stage party. For now the scene frame with this level's values: home, the
// photo, the voice-over; the last level has no next button.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneStage : public SceneFrame {
public:
    GamePlaySceneStage();
    static GamePlaySceneStage* create();
    static loom::Scene* createScene();
};
