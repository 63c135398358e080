/*
 * Puts quads into drawing order and builds a quad from a transformed rectangle. Corners run from
 * bottom-left through bottom-right and top-right to top-left, as Quad expects.
 */
#include "engine/render/draw_list.h"

#include <algorithm>

namespace loom {

void DrawList::sort() {
    std::stable_sort(quads_.begin(), quads_.end(), [](const Quad& a, const Quad& b) {
        if (a.globalZ != b.globalZ) return a.globalZ < b.globalZ;
        return a.order < b.order;
    });
}

Quad makeQuad(const Affine& world, Size size) {
    Quad q;
    q.corners[0] = world.apply({0, 0});
    q.corners[1] = world.apply({size.width, 0});
    q.corners[2] = world.apply({size.width, size.height});
    q.corners[3] = world.apply({0, size.height});
    return q;
}

}  // namespace loom
