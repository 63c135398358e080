/*
 * Gives a screen its touch gate, scene change, motions and sound by inheritance, on top of what
 * the banner base brings. The gate has no field here, so closing it in one screen closes it for
 * the others until somebody opens it again. The sound service is a member, one for each screen,
 * while the pixel test is a single shared object.
 */
#pragma once
// The common base of every screen: the scene-touch gate, the game's one scene change
// and the canned actions and geometry the levels use.

#include <functional>
#include <string>

#include "engine/core/geometry.h"
#include "engine/core/scene.h"
#include "promo/loadBanner.h"
#include "shell/Music.h"

namespace loom {
class Sprite;
}
class PixelCollision;

class Animations : public loadBanner {
public:
    Animations();
    ~Animations() override;

    // The gate is the stored "touchState": shared by every screen.
    void enableSceneTouch();
    void disableSceneTouch();
    bool isSceneTouchEnable();
    void runScene(loom::Scene* next);
    void runWithInterScene(loom::Scene* next);

    void scaleUpDown(loom::Node* n, float t, float s1, float s2);
    void shakeNodeEase(loom::Node* n, float dx, float dy, float t);
    void shakeNode(loom::Node* n, float dx, float dy, float t);
    void shakeNodeRandom(loom::Node* n, float dx, float dy, float t);
    void reSetNode(loom::Node* n);
    void eyeBlink(loom::Node* n, float open);
    void removeNodeFromScreen(loom::Node* n, float delay);
    void changeTexture(loom::Sprite* sprite, const std::string& file);
    void playAnimation(loom::Node* n, int count, const std::string& prefix, float delay, int repeat, bool reverse);

    loom::Rect getChildRect(loom::Node* parent, loom::Node* child);
    bool checkCollosion(loom::Node* a, loom::Node* b);
    int getQuardent(loom::Vec2 p, loom::Vec2 q);
    bool isPixelTransparentAtLocation(loom::Vec2 p, loom::Sprite* s);
    loom::Vec2 randomPoint(loom::Sprite* s);
    float getAngle(loom::Vec2 p);
    void iMover(float reach, loom::Node* eye, loom::Vec2 rest, loom::Vec2 target);

    void randomSparkle(loom::Sprite* s);
    void randomSparkleOnSprite(loom::Sprite* sparkle, loom::Sprite* area);
    void playRandomExpression(loom::Node* l);
    void initGLProgram(loom::Node* n);
    void makeNodeBlur(loom::Node* n, float radius);

    Music& soundService() { return sound_; }

private:
    loom::Action* sparkleSteps(std::function<void()> again);

    // Destroyed with the screen. Delayed steps on other nodes must therefore check that the screen
    // still lives before they use it, as playRandomExpression does.
    Music sound_;
    // Borrowed from getInstance in the constructor and not deleted here.
    PixelCollision* collision_ = nullptr;
};
