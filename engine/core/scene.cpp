/*
 * Sets up layers and scenes through one helper, and names a scene by label, then first child, then
 * its own type when it is childless.
 */
#include "engine/core/scene.h"

namespace loom {

namespace {
void makeDesignSized(Node& n) {
    n.setContentSize({kDesignWidth, kDesignHeight});
    n.setAnchor({0.5f, 0.5f});
    n.setPlacedByCorner(true);
}
}  // namespace

Layer::Layer() { makeDesignSized(*this); }

Scene::Scene() { makeDesignSized(*this); }

std::string Scene::label() const {
    if (!label_.empty()) return label_;
    const auto& kids = children();
    if (!kids.empty()) return kids.front()->typeName();
    return typeName();
}

}  // namespace loom
