#pragma once
// The process-wide pixel-accurate hit test: does a point touch an opaque pixel of a
// sprite? Answered from the texture's own alpha.

#include "engine/core/geometry.h"

namespace loom {
class Sprite;
}

class PixelCollision {
public:
    static PixelCollision* getInstance();

    // `point` is in the sprite's parent space.
    bool collidesWithPoint(loom::Sprite* sprite, loom::Vec2 point) const;
};
