/*
 * Supplies the value types for placing and hit-testing nodes: boxes built from points and sizes,
 * and transforms that carry points and boxes from one coordinate space to another. Affine products
 * chain spaces, inverse leads back the other way, and applyRect yields an axis-aligned box that
 * containsPoint or intersectsRect can test. Everything is a plain value with no shared state, and
 * equality on floats is exact, with no tolerance.
 */
#pragma once
// Points, sizes, rectangles, colours and 2D affine transforms in design points.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace loom {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr bool operator==(const Rect&) const = default;

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width * 0.5f; }
    constexpr float midY() const { return origin.y + size.height * 0.5f; }
    constexpr Vec2 center() const { return {midX(), midY()}; }

    // An empty box (zero width or height) holds no point: a node at scale 0 is never hit.
    constexpr bool empty() const { return size.width <= 0.0f || size.height <= 0.0f; }

    // Edges count as inside on all four sides, so a point at x = 10 lies both in a box over 0..10
    // and in its neighbour over 10..20. A NaN coordinate fails the comparisons and gives false.
    constexpr bool containsPoint(Vec2 p) const {
        return !empty() && p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }

    // Boxes that only share an edge or corner still intersect: for 0..10 against 10..20, the test
    // 10 < 10 is false, so they are not separated. A gap on one axis is enough to reject.
    constexpr bool intersectsRect(const Rect& o) const {
        return !empty() && !o.empty() && !(maxX() < o.minX() || o.maxX() < minX() ||
                                           maxY() < o.minY() || o.maxY() < minY());
    }
};

struct Color3 {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    constexpr bool operator==(const Color3&) const = default;
    static constexpr Color3 white() { return {255, 255, 255}; }
    static constexpr Color3 black() { return {0, 0, 0}; }
};

struct Color4 {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;
    constexpr bool operator==(const Color4&) const = default;
};

// | a c tx |
// | b d ty |
struct Affine {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    static constexpr Affine identity() { return {}; }

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // (this * o): applies o first, then this.
    constexpr Affine operator*(const Affine& o) const {
        // The order of the factors matters: a move by (10, 0) times a scale of 2 takes (1, 0) to
        // (12, 0), while the scale times the move takes it to (22, 0).
        return {a * o.a + c * o.b,       b * o.a + d * o.b,       a * o.c + c * o.d,
                b * o.c + d * o.d,       a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }

    // A flattened transform (scale 0) has no inverse: every point maps to NaN, which
    // no box contains, so a node at scale 0 is never hit through its own space either.
    Affine inverse() const {
        float det = a * d - b * c;
        if (det == 0.0f || !std::isfinite(det)) {
            constexpr float nan = std::numeric_limits<float>::quiet_NaN();
            return {nan, nan, nan, nan, nan, nan};
        }
        // For scale 2 with a move of (10, 20), det is 4 and inv is 0.25, which gives scale 0.5 and
        // a move of (-5, -10), so (10, 20) maps back to (0, 0).
        float inv = 1.0f / det;
        return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
    }

    // All four corners are mapped because a turn or mirror can make a different one the extreme. A
    // clockwise quarter turn maps (x, y) to (y, -x), so a 10 by 4 box at the origin becomes (0,
    // -10, 4, 10).
    Rect applyRect(const Rect& r) const {
        Vec2 p0 = apply({r.minX(), r.minY()});
        Vec2 p1 = apply({r.maxX(), r.minY()});
        Vec2 p2 = apply({r.minX(), r.maxY()});
        Vec2 p3 = apply({r.maxX(), r.maxY()});
        float x0 = std::min({p0.x, p1.x, p2.x, p3.x});
        float x1 = std::max({p0.x, p1.x, p2.x, p3.x});
        float y0 = std::min({p0.y, p1.y, p2.y, p3.y});
        float y1 = std::max({p0.y, p1.y, p2.y, p3.y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

constexpr float kDesignWidth = 640.0f;
constexpr float kDesignHeight = 960.0f;

}  // namespace loom
