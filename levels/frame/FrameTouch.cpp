// The frame's touch handling and its ways out: home and next.

#include "app/Settings.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "promo/exitMenu.h"
#include "flow/GamePlaySceneSelection.h"
#include "levels/frame/SceneFrame.h"

using namespace loom;

bool SceneFrame::onTouchBegan(const Touch& touch) {
    if (!isSceneTouchEnable() || leaving_ || refusesTouch()) return false;
    // One drag at a time: a second finger is refused while it lasts.
    if (dragging()) return false;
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
    if (leaving_ || (dragging() && !isDragTouch(touch))) return;
    ownTouchMoved(touch, touch.locationIn(*this));
}

void SceneFrame::onTouchEnded(const Touch& touch) {
    if (leaving_ || (dragging() && !isDragTouch(touch))) return;
    ownTouchEnded(touch, touch.locationIn(*this));
    // The drag ends with its touch, whatever the level did with it.
    if (isDragTouch(touch)) endDrag();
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

bool SceneFrame::pickerTouch(const Touch& touch, Vec2 at) {
    if (!grid_) return true;
    switch (grid_->touch(touch, at)) {
        case ItemGrid::Touched::Category:
        case ItemGrid::Touched::Arrow:
            return false;
        case ItemGrid::Touched::Item:
            capture_->setScale(1.0f);
            return true;
        case ItemGrid::Touched::Nothing:
            return true;
    }
    return true;
}

void SceneFrame::itemPicked(int category, const ItemGrid::Pick& picked) {
    updateTexture(category, grid_->imageFor(category, picked.index), picked.thumbnail, grid_->target(category),
                  picked.index);
}

void SceneFrame::leave() {
    // From here on no touch reaches this scene and its pending steps do nothing.
    leaving_ = true;
    EventDispatcher::instance().removeAllListeners();
    stopActions();
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
}

bool SceneFrame::leaveFor(SceneFactory next) {
    leave();
    Scene* scene = next ? next() : nullptr;
    if (!scene) {
        stayAfterFailedLeave();
        return false;
    }
    runScene(scene);
    return true;
}

void SceneFrame::stayAfterFailedLeave() {
    // The next screen could not be built: the player stays here, with this scene's
    // touches, its back key and its sound button heard again.
    log::error("%s: the next screen could not be built; staying", typeName().c_str());
    leaving_ = false;
    registerListeners();
    if (exitDialog_) {
        exitDialog_->removeFromParent(true);
        createExitDialog();
    }
    relistenSoundButton();
}

void SceneFrame::relistenSoundButton() {
    // Its menu's listener went with every other: a fresh button in its place.
    Menu* menu = soundMenu();
    if (!menu || !soundItem()) return;
    Vec2 at = soundItem()->position();
    bool shown = menu->isVisible();
    menu->removeFromParent(true);
    if (noteParticles()) noteParticles()->removeFromParent(true);
    addSoundButton(at, this);
    if (!shown) hideSoundBtn();
}

void SceneFrame::homeAction() {
    leaveFor(values_.homeScene ? values_.homeScene : &GamePlaySceneSelection::createScene);
}

void SceneFrame::nextAction() {
    if (!values_.nextScene) return;
    int stored = settings::cLevel.get();
    if (values_.nextLevelIndex >= 0) settings::cLevel.set(values_.nextLevelIndex);
    // Nothing lost when the next level cannot be built: the stored level is as it was.
    if (!leaveFor(values_.nextScene) && values_.nextLevelIndex >= 0) settings::cLevel.set(stored);
}
