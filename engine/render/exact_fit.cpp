/*
 * Converts between window pixels and design points, either stretched over the whole window or
 * inside a centred letterbox. Letterbox reuses ExactFit by treating its own rectangle as the
 * window.
 */
#include "engine/render/exact_fit.h"

#include <algorithm>
#include <cmath>

namespace loom {

Vec2 ExactFit::scale() const {
    // A zero scale marks an unusable design size; toDesign tests for it before dividing.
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

Letterbox Letterbox::fit(int windowWidth, int windowHeight, Size design) {
    Letterbox box;
    if (windowWidth <= 0 || windowHeight <= 0 || design.width <= 0.0f || design.height <= 0.0f) return box;
    // Integer cross-multiplication decides the side that limits: no rounding on exact shapes.
    double shape = static_cast<double>(design.width) / design.height;
    // For a 2:3 design in a 1000 x 900 window the height limits: the box is 600 x 900 with x = 200
    // and y = 0.
    if (static_cast<double>(windowWidth) * design.height >= static_cast<double>(windowHeight) * design.width) {
        box.height = windowHeight;
        box.width = std::clamp(static_cast<int>(std::lround(windowHeight * shape)), 1, windowWidth);
    } else {
        box.width = windowWidth;
        box.height = std::clamp(static_cast<int>(std::lround(windowWidth / shape)), 1, windowHeight);
    }
    box.x = (windowWidth - box.width) / 2;
    box.y = (windowHeight - box.height) / 2;
    return box;
}

bool Letterbox::toDesign(int windowX, int windowY, Vec2& designPoint) const {
    if (!contains(windowX, windowY)) return false;
    designPoint = toDesignClamped(windowX, windowY);
    return true;
}

Vec2 Letterbox::toDesignClamped(int windowX, int windowY) const {
    if (width <= 0 || height <= 0) return {0.0f, 0.0f};
    // The last pixel is x + width - 1, matching the half-open test in contains.
    int px = std::clamp(windowX, x, x + width - 1) - x;
    int py = std::clamp(windowY, y, y + height - 1) - y;
    ExactFit fit{{static_cast<float>(width), static_cast<float>(height)}};
    // Half a pixel is added to aim at the pixel's centre, so results lie strictly inside the
    // design area, not on its border.
    return fit.toDesign({static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f});
}

}  // namespace loom
