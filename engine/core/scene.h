#pragma once
// Layers and scenes: design-sized nodes placed by their lower-left corner.

#include <string>

#include "engine/core/node.h"

namespace loom {

class Layer : public Node {
public:
    Layer();
};

class Scene : public Node {
public:
    Scene();
    // The name traces and the runner use: the label if set, else the type of the
    // first child (a game screen is a layer alone in its scene).
    std::string label() const;
    void setLabel(std::string label) { label_ = std::move(label); }

private:
    std::string label_;
};

}  // namespace loom
