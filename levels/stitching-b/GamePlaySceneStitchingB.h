#pragma once
// Level 4, stitching a shirt. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 5.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneStitchingB : public SceneFrame {
public:
    GamePlaySceneStitchingB();
    static GamePlaySceneStitchingB* create();
    static loom::Scene* createScene();
};
