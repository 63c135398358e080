// What every level reaches for: the pieces of its node trees (with stand-ins for the
// missing ones), the cheers of a finished step, and the drag proxy with its return.

#include "engine/actions/action.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/frame/SceneFrame.h"

using namespace loom;

namespace {
constexpr double kItemReturns = 0.2;
}

// --- pieces ----------------------------------------------------------------------------

// A piece missing from the tree stands in as an empty node that nothing can hit, so the
// level goes on without it (the miss is logged for the asset check).
Node* SceneFrame::pieceAt(Node* from, const std::string& path) {
    if (Node* found = from ? from->nodeAt(path) : nullptr) return found;
    Node* standIn = make<Node>();
    spares_.emplace_back(standIn);
    return standIn;
}

Sprite* SceneFrame::spritePiece(Node* from, const std::string& path) {
    if (auto* found = dynamic_cast<Sprite*>(from ? from->nodeAt(path) : nullptr)) return found;
    Sprite* standIn = make<Sprite>();
    spares_.emplace_back(standIn);
    return standIn;
}

ParticleSystem* SceneFrame::particlesUnder(Node* from, const std::string& path) {
    if (auto* found = dynamic_cast<ParticleSystem*>(from ? from->nodeAt(path) : nullptr)) return found;
    ParticleSystem* standIn = make<ParticleSystem>();
    spares_.emplace_back(standIn);
    return standIn;
}

Timeline* SceneFrame::keep(Timeline* timeline) {
    timelines_.emplace_back(timeline);
    return timeline;
}

Timeline* SceneFrame::attachTimeline(Node* node, const char* file) {
    Timeline* timeline = keep(Timeline::create(file));
    if (node) node->run(timeline);
    return timeline;
}

bool SceneFrame::hitInParent(Node* node, const Touch& touch) const {
    Node* parent = node ? node->parent() : nullptr;
    return parent && node->boundingBox().containsPoint(touch.locationIn(*parent));
}

// --- cheers ----------------------------------------------------------------------------

void SceneFrame::setStepBursts(ParticleSystem* mini, ParticleSystem* change) {
    stepMini_ = mini;
    stepChange_ = change;
}

void SceneFrame::celebrateStep() {
    if (stepMini_) stepMini_->restart();
    if (stepChange_) stepChange_->restart();
}

void SceneFrame::playRandomCheer(bool board) {
    playEffect(randomSuccessSound());
    playEffect(randomMusicSting());
    if (board) playEffect("treatment_board.mp3");
}

// --- the drag proxy --------------------------------------------------------------------

bool SceneFrame::isDragTouch(const Touch& touch) const { return dragging() && drag_.touch == touch.id; }

bool SceneFrame::claimDrag(const Touch& touch, int item) {
    if (dragging()) return false;
    cancelReturn(item);
    drag_ = {touch.id, item, nullptr};
    return true;
}

bool SceneFrame::grab(const Touch& touch, int item, Node* button, const std::string& texture, Vec2 at) {
    if (!claimDrag(touch, item)) return false;
    drag_.button = button;
    if (button) button->setVisible(false);
    if (proxy_) {
        proxy_->stopActions();
        proxy_->setOpacity(255);
        proxy_->setScale(1.0f);
        proxy_->setTexture(texture);
        proxy_->setVisible(true);
        proxy_->setPosition(at);
    }
    return true;
}

void SceneFrame::followDrag(Vec2 at) {
    if (proxy_) proxy_->setPosition(at);
}

void SceneFrame::endDrag() { drag_ = {}; }

void SceneFrame::sendBack(std::function<void()> arrived) {
    Drag ended = drag_;
    endDrag();
    if (!proxy_) return;
    Node* button = ended.button;
    return_ = {ended.item, proxy_, button};
    Vec2 to = button ? button->position() : proxy_->position();
    stepsOn(proxy_)
        .action(new MoveTo(kItemReturns, to))
        .then([this, button, arrived = std::move(arrived)] {
            if (button) button->setVisible(true);
            proxy_->setVisible(false);
            return_ = {};
            if (arrived) arrived();
        })
        .run();
}

void SceneFrame::sendBackNode(Node* mover, Vec2 to, double seconds, Node* button, std::function<void()> arrived) {
    if (!mover) return;
    int item = drag_.item;
    endDrag();
    return_ = {item, mover, button};
    stepsOn(mover)
        .action(new MoveTo(seconds, to))
        .then([this, button, arrived = std::move(arrived)] {
            if (button) button->setVisible(true);
            return_ = {};
            if (arrived) arrived();
        })
        .run();
}

void SceneFrame::cancelReturn(int grabbing) {
    // A new drag takes the proxy from an item still flying back: that item is home at
    // once, but an item grabbed again stays in the hand, its button hidden.
    if (!return_.mover) return;
    return_.mover->stopActions();
    if (return_.button && return_.item != grabbing) return_.button->setVisible(true);
    return_ = {};
}
