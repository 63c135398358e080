/*
 * Runs canned motions on nodes, answers questions about boxes, pixels and angles, and guards the
 * change of scene. The motion helpers skip a null node and return at once; the motion plays on as
 * the node's own actions. A sparkle is a loop without a repeat action: the sprite is placed, runs
 * one short sequence, and the last step calls the same method again. randomPoint uses the pixel
 * test to keep a sparkle on visible parts of a sprite.
 */
#include "shell/Animations.h"

#include <cmath>
#include <cstdio>

#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/files/file_system.h"
#include "engine/render/blur_effect.h"
#include "engine/render/frame_animation.h"
#include "engine/render/sprite.h"
#include "shell/PixelCollision.h"

using namespace loom;

namespace {
constexpr double kPi = 3.14159265358979323846;
// A sprite without an opaque pixel would keep randomPoint drawing for ever.
constexpr int kRandomPointDraws = 4096;
}  // namespace

// Building a screen opens the touch gate, whatever the previous screen left stored. To keep it
// closed, call disableSceneTouch after construction.
Animations::Animations() {
    settings::touchState.set(true);
    collision_ = PixelCollision::getInstance();
}

Animations::~Animations() = default;

void Animations::enableSceneTouch() { settings::touchState.set(true); }
void Animations::disableSceneTouch() { settings::touchState.set(false); }
bool Animations::isSceneTouchEnable() { return settings::touchState.get(); }

void Animations::runScene(Scene* next) {
    // A screen that could not be built: the running one stays.
    if (!next) {
        log::error("no scene to run; the running scene stays");
        return;
    }
    Director::instance().replaceScene(next, 0.5);
}
void Animations::runWithInterScene(Scene* next) { runScene(next); }

// One round lasts four times t: with t = 0.5 it takes 2 s. The bounce is applied to the round as a
// whole, so the waits are warped along with the scaling.
void Animations::scaleUpDown(Node* n, float t, float s1, float s2) {
    if (!n) return;
    n->run(new RepeatForever(new Ease(
        Easing::BounceInOut, new Sequence({new Delay(t), new ScaleTo(t, s1), new Delay(t), new ScaleTo(t, s2)}))));
}

void Animations::shakeNodeEase(Node* n, float dx, float dy, float t) {
    if (!n) return;
    n->run(new RepeatForever(
        new Ease(Easing::ExponentialInOut, new Sequence({new MoveBy(t, {dx, dy}), new MoveBy(t, {-dx, -dy})}))));
}

void Animations::shakeNode(Node* n, float dx, float dy, float t) {
    if (!n) return;
    n->run(new RepeatForever(new Sequence({new MoveBy(t, {dx, dy}), new MoveBy(t, {-dx, -dy})})));
}

void Animations::shakeNodeRandom(Node* n, float dx, float dy, float t) {
    if (!n) return;
    n->run(
        new RepeatForever(new Sequence({new MoveBy(t, {dx, dy}), new MoveBy(t, {-dx, -dy}), new Delay(3.0)})));
}

// Stopping comes first, or the zero-time tint would be stopped with the old actions. Position and
// opacity stay as those actions left them.
void Animations::reSetNode(Node* n) {
    if (!n) return;
    n->stopActions();
    n->run(new TintTo(0.0, Color3::white()));
    n->setScale(1.0f);
}

void Animations::eyeBlink(Node* n, float open) {
    if (!n) return;
    n->run(new RepeatForever(
        new Sequence({new FadeIn(0.05), new Delay(open), new FadeOut(0.05), new Delay(5.0)})));
}

// The node stays in the tree: after the slide and fade it is parked far to the left, transparent.
// Showing it again takes both a new position and a new opacity.
void Animations::removeNodeFromScreen(Node* n, float delay) {
    if (!n) return;
    n->stopActions();
    n->run(new Sequence({new Delay(delay), new Parallel({new MoveBy(0.5, {500.0f, 0.0f}), new FadeOut(0.5)}),
                               new Place({-1000.0f, 960.0f})}));
}

void Animations::changeTexture(Sprite* sprite, const std::string& file) {
    if (sprite) sprite->setTexture(file);
}

void Animations::playAnimation(Node* n, int count, const std::string& prefix, float delay, int repeat, bool reverse) {
    if (!n || count <= 0) return;
    std::vector<std::string> frames;
    for (int k = 0; k < count; ++k) {
        // With count 3 the reversed order is 2, 1, 0.
        int i = reverse ? count - 1 - k : k;
        char name[512];
        std::snprintf(name, sizeof name, "%s%d.png", prefix.c_str(), i);
        frames.emplace_back(name);
    }
    n->run(new Animate(frames, delay, static_cast<unsigned>(std::max(repeat, 0))));
}

Rect Animations::getChildRect(Node* parent, Node* child) {
    if (!parent || !child) return {};
    Rect box = child->boundingBox();
    Vec2 origin = parent->nodeToParent().apply(box.origin);
    return {origin, box.size};
}

bool Animations::checkCollosion(Node* a, Node* b) {
    return a && b && a->boundingBox().intersectsRect(b->boundingBox());
}

// Tells where q lies as seen from p: 1 is right and up, 2 left and up, 3 left and down, 4 right
// and down. From (0, 0), the point (5, -2) gives 4. An equal x or y gives 0.
int Animations::getQuardent(Vec2 p, Vec2 q) {
    if (p.x < q.x && p.y < q.y) return 1;
    if (p.x > q.x && p.y < q.y) return 2;
    if (p.x > q.x && p.y > q.y) return 3;
    if (p.x < q.x && p.y > q.y) return 4;
    return 0;
}

bool Animations::isPixelTransparentAtLocation(Vec2 p, Sprite* s) { return !collision_->collidesWithPoint(s, p); }

Vec2 Animations::randomPoint(Sprite* s) {
    if (!s) return {};
    Rect box = s->boundingBox();
    int w = static_cast<int>(s->contentSize().width);
    int h = static_cast<int>(s->contentSize().height);
    if (w > 0 && h > 0) {
        for (int draw = 0; draw < kRandomPointDraws; ++draw) {
            long r1 = Random::next();
            long r2 = Random::next();
            // With w = 100 the remainder 0 to 99 becomes an x offset of -2 to 97 from the box's
            // left edge. The offsets come from the content size, so they span the box of an
            // unscaled sprite.
            Vec2 p{box.origin.x + 3.0f + static_cast<float>(r1 % w - 5), box.origin.y + 3.0f + static_cast<float>(r2 % h - 5)};
            if (!isPixelTransparentAtLocation(p, s)) return p;
        }
    }
    log::warning("randomPoint: no opaque pixel found after %d draws; using the centre", kRandomPointDraws);
    return box.center();
}

// The angle of p around the screen centre, not brought into 0 to 360. At equal distances in x and
// y, a is 45 + 90 = 135, and the result is 315 for right and up, 405 for left and up, 135 for left
// and down, -135 for right and down. A point on a centre line gives 0, which also avoids a
// division by zero.
float Animations::getAngle(Vec2 p) {
    Vec2 c{static_cast<float>(static_cast<int>(kDesignWidth / 2)), static_cast<float>(static_cast<int>(kDesignHeight / 2))};
    if (p.x == c.x || p.y == c.y) return 0.0f;
    double a = std::fabs(std::atan((p.y - c.y) / (p.x - c.x))) * 180.0 / kPi + 90.0;
    if (p.x > c.x && p.y > c.y) return static_cast<float>(a + 180.0);
    if (p.x < c.x && p.y > c.y) return static_cast<float>((360.0 - a) + 180.0);
    if (p.x < c.x && p.y < c.y) return static_cast<float>(a);
    return static_cast<float>(-a);
}

void Animations::iMover(float reach, Node* eye, Vec2 rest, Vec2 target) {
    if (!eye) return;
    eye->stopActions();
    Vec2 w = eye->parent() ? eye->parent()->toWorldSpace(eye->position()) : eye->position();
    log::debug("eye position  = %f,%f", static_cast<double>(w.x), static_cast<double>(w.y));
    int quadrant = getQuardent(w, target);
    // The shift is the target's distance divided by the eye's distance to the far edge. For an eye
    // at half the design width, a target at the right edge moves it by +reach from rest.x, one at
    // x = 0 by -reach. An eye exactly on the far edge would divide by zero.
    if (quadrant != 0 && w.x != kDesignWidth && w.y != kDesignHeight) {
        eye->setPosition(rest.x + reach * (target.x - w.x) / (kDesignWidth - w.x),
                         rest.y + reach * (target.y - w.y) / (kDesignHeight - w.y));
    } else {
        eye->setPosition(w);
    }
    log::debug("%d", quadrant);
}

// One hop takes 0.6 s. The callback must stay last: it picks the next place while the sprite is
// scaled to nothing, so the jump is not seen.
Action* Animations::sparkleSteps(std::function<void()> again) {
    return new Sequence({new Parallel({new ScaleTo(0.2, 1.1f), new RotateBy(0.2, 180.0f)}), new ScaleTo(0.2, 0.0f),
                         new Delay(0.2), new Call(std::move(again))});
}

void Animations::randomSparkle(Sprite* s) {
    if (!s) return;
    long rx = Random::next();
    long ry = Random::next();
    // The margins keep x from 50 to the width less 51, and y from 75 to the height less 26.
    s->setPosition(static_cast<float>(rx % static_cast<int>(kDesignWidth - 100) + 50),
                   static_cast<float>(ry % static_cast<int>(kDesignHeight - 100) + 75));
    // The sparkle may outlive this screen: the next hop needs both.
    Weak<Animations> self(this);
    Weak<Sprite> weak(s);
    s->run(sparkleSteps([self, weak] {
        if (self.get() && weak.get()) self->randomSparkle(weak.get());
    }));
}

void Animations::randomSparkleOnSprite(Sprite* sparkle, Sprite* area) {
    if (!sparkle || !area) return;
    // The point is in the space of area's parent, so the sparkle should be a child of that same
    // parent.
    sparkle->setPosition(randomPoint(area));
    Weak<Animations> self(this);
    Weak<Sprite> weakSparkle(sparkle);
    Weak<Sprite> weakArea(area);
    sparkle->run(sparkleSteps([self, weakSparkle, weakArea] {
        if (self.get() && weakSparkle.get() && weakArea.get()) {
            self->randomSparkleOnSprite(weakSparkle.get(), weakArea.get());
        }
    }));
}

void Animations::playRandomExpression(Node* l) {
    if (!l) return;
    double wait = static_cast<double>(Random::next() % 2);
    // l need not be this screen: the sound service must still be there when the wait ends.
    Weak<Animations> self(this);
    l->run(new Sequence({new Delay(wait), new Call([self] {
                                   // Both draws happen when the wait of 0 or 1 s ends. One call in
                                   // three makes a sound, picked from ex_0 to ex_3.
                                   std::string path = "sounds/ex_" + std::to_string(Random::next() % 4) + ".mp3";
                                   if (Random::next() % 3 == 0 && self.get()) self->sound_.playEffect(path, false);
                               })}));
}

// The blur goes on this screen's own layer, not on n; n only lends its size. Without
// the fragment text the layer draws as it did.
void Animations::initGLProgram(Node* n) {
    if (!FileSystem::instance().readText("Shaders/Blur.fsh")) return;
    BlurEffect* blur = attachBlurEffect(this);
    blur->setUniform("resolution", n ? n->contentSize() : Size{});
    blur->setUniform("blurRadius", 1.0f);
    blur->setUniform("sampleNum", 7.0f);
}

// The radius asked for is not used: the blur is always 10.
void Animations::makeNodeBlur(Node* n, float radius) {
    (void)radius;
    initGLProgram(n);
    // This must follow initGLProgram, which sets the radius to 1. Without the shader text there
    // may be no effect to set.
    if (BlurEffect* blur = blurEffectOf(this)) blur->setUniform("blurRadius", 10.0f);
}
