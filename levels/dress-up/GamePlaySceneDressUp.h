#pragma once
// Level 9, dressing up. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 10.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneDressUp : public SceneFrame {
public:
    GamePlaySceneDressUp();
    static GamePlaySceneDressUp* create();
    static loom::Scene* createScene();
};
