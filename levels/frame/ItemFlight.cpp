// The item flight of the picker levels: a copy of the picked item flies from its
// thumbnail to its target with a trail behind it and a sparkle where it lands.

#include "engine/actions/action.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/frame/SceneFrame.h"

using namespace loom;

namespace {

constexpr double kFlight = 0.7;
constexpr double kSparkle = 1.0;

Vec2 worldPosition(Node* node) {
    return node->parent() ? node->parent()->toWorldSpace(node->position()) : node->position();
}

}  // namespace

void SceneFrame::updateTexture(int category, const std::string& image, Node* item, Node* target, int index) {
    if (!item || !target || leaving_) return;
    // The flight is drawn on the layer: world points brought into its space, which
    // differs from the world only while a banner shrinks the layer.
    Vec2 from = toNodeSpace(worldPosition(item));
    Vec2 to = values_.flightLandsAt ? *values_.flightLandsAt : toNodeSpace(worldPosition(target));
    // The sparkle waits where the item will land.
    if (sparkle_) sparkle_->setPosition(to);
    if (values_.flightClosesGate) playEffect("applyItem.mp3");
    if (trail_) {
        trail_->stopActions();
        trail_->setPosition(from);
        trail_->restart();
        stepsOn(trail_)
            .action(new MoveTo(kFlight, to))
            .then([this, to] {
                trail_->stop();
                if (!sparkle_) return;
                sparkle_->setPosition(to);
                sparkle_->restart();
            })
            .after(kSparkle)
            .then([this] {
                if (sparkle_) sparkle_->stop();
            })
            .run();
    }
    launchFlyer(category, image, target, index, from, to);
}

void SceneFrame::launchFlyer(int category, const std::string& image, Node* target, int index, Vec2 from, Vec2 to) {
    Sprite* flyer = Sprite::create(image);
    flyer->setPosition(from);
    flyer->setScale(values_.flightStartScale);
    addChild(flyer, 5);
    if (values_.flightClosesGate) disableSceneTouch();
    Weak<Node> aim(target);
    Steps flight = stepsOn(flyer);
    flight
        .action(new Ease(Easing::CubicInOut, new Parallel({new MoveTo(kFlight, to),
                                                         new ScaleTo(kFlight, values_.flightEndScale)})))
        .then([this, aim, category, image, index] {
            if (Node* landedOn = aim.get()) itemLanded(category, image, landedOn, index);
        });
    // The copy goes as it lands; a gated flight opens the gate a moment later, on the
    // layer, so it still opens while the level stays.
    flight.then([this, flyer, aim, category, image, index] {
        flyer->removeFromParent(true);
        if (!values_.flightClosesGate) return;
        steps()
            .after(values_.flightGateSeconds)
            .then([this, aim, category, image, index] {
                enableSceneTouch();
                if (Node* landedOn = aim.get()) flightSettled(category, image, landedOn, index);
            })
            .run();
    });
    flight.run();
}

void SceneFrame::itemLanded(int, const std::string& image, Node* target, int) {
    target->setVisible(true);
    if (auto* sprite = dynamic_cast<Sprite*>(target)) sprite->setTexture(image);
}
