#pragma once
// Level 2, cleaning the shop. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 3.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneCleaning : public SceneFrame {
public:
    GamePlaySceneCleaning();
    static GamePlaySceneCleaning* create();
    static loom::Scene* createScene();
};
