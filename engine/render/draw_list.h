#pragma once
// What one frame shows: textured or plain quads in world (design) space, in the
// order the scene graph gives them, sorted by global z-order before drawing.

#include <vector>

#include "engine/core/geometry.h"

namespace loom {

class Texture;

enum class Blend { Normal, Additive };

struct Quad {
    Texture* texture = nullptr;  // null: a plain coloured quad
    Rect source;                 // texture pixels (y down, as stored); ignored without texture
    Vec2 corners[4];             // world space: bottom-left, bottom-right, top-right, top-left
    Color4 color;                // tint and opacity
    Blend blend = Blend::Normal;
    float globalZ = 0.0f;
    unsigned order = 0;          // scene-graph order, kept for equal global z
};

class DrawList {
public:
    void add(Quad q) {
        q.order = static_cast<unsigned>(quads_.size());
        quads_.push_back(q);
    }
    // Stable by global z-order, then scene-graph order.
    void sort();
    const std::vector<Quad>& quads() const { return quads_; }
    void clear() { quads_.clear(); }
    size_t size() const { return quads_.size(); }

private:
    std::vector<Quad> quads_;
};

// A quad covering (0, 0, w, h) under `world`.
Quad makeQuad(const Affine& world, Size size);

}  // namespace loom
