#pragma once
// Level 3, stitching a dress. For now the scene frame with this level's values: home, the
// photo, the voice-over; the next button leads on to level 4.

#include "levels/frame/SceneFrame.h"

class GamePlaySceneStitching : public SceneFrame {
public:
    GamePlaySceneStitching();
    static GamePlaySceneStitching* create();
    static loom::Scene* createScene();
};
