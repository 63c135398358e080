// The frame's touch handling and its ways out: home and next.

#include "app/Settings.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/sprite.h"
#include "flow/GamePlaySceneSelection.h"
#include "levels/frame/SceneFrame.h"

using namespace loom;

bool SceneFrame::onTouchBegan(const Touch& touch) {
    if (!isSceneTouchEnable() || leaving_ || refusesTouch()) return false;
    Vec2 at = touch.locationIn(*this);
    touchFeedback(at);
    // Each frame button refuses the touch after acting.
    if (hits(home_, at)) {
        homeAction();
        return false;
    }
    if (values_.nextScene && hits(next_, at)) {
        nextAction();
        return false;
    }
    if (hits(capture_, at)) {
        captureAction();
        return false;
    }
    return ownTouchBegan(touch, at);
}

void SceneFrame::onTouchMoved(const Touch& touch) {
    if (!leaving_) ownTouchMoved(touch, touch.locationIn(*this));
}

void SceneFrame::onTouchEnded(const Touch& touch) {
    if (!leaving_) ownTouchEnded(touch, touch.locationIn(*this));
}

void SceneFrame::onTouchCancelled(const Touch& touch) { onTouchEnded(touch); }

void SceneFrame::onAcceleration(const Acceleration&) {}

Rect SceneFrame::boxInLayer(Node* node) const {
    if (!node) return {};
    Node* parent = node->parent();
    if (!parent || parent == this) return node->boundingBox();
    return (worldToNode() * parent->nodeToWorld()).applyRect(node->boundingBox());
}

bool SceneFrame::hits(Node* node, Vec2 at) const {
    // The current box: a button at scale 0 has an empty one and is never hit.
    return node && boxInLayer(node).containsPoint(at);
}

void SceneFrame::leave() {
    // From here on no touch reaches this scene and its pending steps do nothing.
    leaving_ = true;
    EventDispatcher::instance().removeAllListeners();
    stopActions();
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
}

void SceneFrame::homeAction() {
    leave();
    SceneFactory home = values_.homeScene ? values_.homeScene : &GamePlaySceneSelection::createScene;
    runScene(home());
}

void SceneFrame::nextAction() {
    if (!values_.nextScene) return;
    leave();
    if (values_.nextLevelIndex >= 0) settings::cLevel.set(values_.nextLevelIndex);
    runScene(values_.nextScene());
}
