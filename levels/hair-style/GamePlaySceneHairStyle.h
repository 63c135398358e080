#pragma once
// Level 7, hair styling. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 8.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneHairStyle : public SceneFrame {
public:
    GamePlaySceneHairStyle();
    static GamePlaySceneHairStyle* create();
    static loom::Scene* createScene();
};
