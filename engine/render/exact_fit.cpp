#include "engine/render/exact_fit.h"

namespace loom {

Vec2 ExactFit::scale() const {
    if (design.width <= 0.0f || design.height <= 0.0f) return {0.0f, 0.0f};
    return {window.width / design.width, window.height / design.height};
}

Vec2 ExactFit::toDesign(Vec2 windowPixel) const {
    Vec2 s = scale();
    // A window of no size maps everything onto the origin rather than dividing by zero.
    if (s.x <= 0.0f || s.y <= 0.0f) return {0.0f, 0.0f};
    return {windowPixel.x / s.x, design.height - windowPixel.y / s.y};
}

Vec2 ExactFit::toWindow(Vec2 designPoint) const {
    Vec2 s = scale();
    return {designPoint.x * s.x, (design.height - designPoint.y) * s.y};
}

}  // namespace loom
