/*
 * Answers a hit by asking the sprite for its opacity at the point; a null sprite counts as a miss,
 * and the shared instance holds no state.
 */
#include "shell/PixelCollision.h"

#include "engine/render/sprite.h"

using namespace loom;

PixelCollision* PixelCollision::getInstance() {
    static PixelCollision instance;
    return &instance;
}

bool PixelCollision::collidesWithPoint(Sprite* sprite, Vec2 point) const {
    return sprite && sprite->opaqueAt(point);
}
