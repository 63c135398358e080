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

// The window's own fit of the picture: the largest rectangle of the design's shape
// (2:3 portrait) that fits the window, centred, black bars on the rest. The game's
// exact fit then maps the design area onto this rectangle, not onto the window.
struct Letterbox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static Letterbox fit(int windowWidth, int windowHeight, Size design = {kDesignWidth, kDesignHeight});
    bool contains(int windowX, int windowY) const {
        return windowX >= x && windowY >= y && windowX < x + width && windowY < y + height;
    }
    // A window pixel's centre in design points; false in the bars (or a window of no size).
    bool toDesign(int windowX, int windowY, Vec2& designPoint) const;
    // As toDesign, but a point in the bars is taken to the nearest edge of the picture
    // (a finger dragged out of the picture keeps its touch).
    Vec2 toDesignClamped(int windowX, int windowY) const;
};

}  // namespace loom
