#pragma once
// Level 5, jewellery making. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 6.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneJeweleryMaking : public SceneFrame {
public:
    GamePlaySceneJeweleryMaking();
    static GamePlaySceneJeweleryMaking* create();
    static loom::Scene* createScene();
};
