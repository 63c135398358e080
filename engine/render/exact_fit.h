#pragma once
// The design area stretched over a window: x and y scaled independently, no borders.
// Window pixels have their origin top-left and y down; design points have theirs
// bottom-left and y up.

#include "engine/core/geometry.h"

namespace loom {

struct ExactFit {
    Size window;
    Size design{kDesignWidth, kDesignHeight};

    // Window pixels per design point, in x and in y.
    Vec2 scale() const;
    Vec2 toDesign(Vec2 windowPixel) const;
    Vec2 toWindow(Vec2 designPoint) const;
};

}  // namespace loom
