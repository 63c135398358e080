#pragma once
// Level 8, make-up. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 9.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneMakeUp : public SceneFrame {
public:
    GamePlaySceneMakeUp();
    static GamePlaySceneMakeUp* create();
    static loom::Scene* createScene();
};
