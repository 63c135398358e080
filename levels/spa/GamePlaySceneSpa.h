#pragma once
// Level 6, the spa treatment. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 7.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneSpa : public SceneFrame {
public:
    GamePlaySceneSpa();
    static GamePlaySceneSpa* create();
    static loom::Scene* createScene();
};
