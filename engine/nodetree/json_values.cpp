/*
 * Converts single jansson values into checked C++ values. Each reader returns false and leaves
 * `out` untouched when the type, length or range is wrong, so a caller's default survives. A null
 * pointer counts as a wrong type, since jansson's type tests reject it. Pairs, sizes, scales and
 * colours are built from the number and byte readers and inherit their limits.
 */
#include "engine/nodetree/json_values.h"

#include <cmath>

#include "engine/nodetree/tree_document.h"

namespace loom::csb {

bool readNumber(const json_t* v, double limit, float& out) {
    if (!json_is_number(v)) return false;
    double d = json_number_value(v);
    // The limit is inclusive and applies to both signs; it must itself fit in a float for the
    // narrowing below.
    if (!std::isfinite(d) || std::fabs(d) > limit) return false;
    out = static_cast<float>(d);
    return true;
}

bool readInt(const json_t* v, long long lo, long long hi, int& out) {
    long long n = 0;
    if (json_is_integer(v)) {
        n = json_integer_value(v);
    } else if (json_is_real(v)) {
        double d = json_real_value(v);
        // Range first: casting a huge double to an integer is undefined.
        if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi)) return false;
        // Whole reals count as integers: 3.0 is read as 3, while 3.5 is refused.
        if (d != std::floor(d)) return false;
        n = static_cast<long long>(d);
    } else {
        return false;
    }
    if (n < lo || n > hi) return false;
    // Nothing checks this cast, so lo and hi must lie within int.
    out = static_cast<int>(n);
    return true;
}

bool readPair(const json_t* v, double limit, Vec2& out) {
    if (!json_is_array(v) || json_array_size(v) != 2) return false;
    Vec2 p;
    // Filled through a local, so [5, "x"] does not leave a half-written `out`.
    if (!readNumber(json_array_get(v, 0), limit, p.x) || !readNumber(json_array_get(v, 1), limit, p.y)) return false;
    out = p;
    return true;
}

bool readSize(const json_t* v, double limit, Size& out) {
    Vec2 p;
    if (!readPair(v, limit, p) || p.x < 0.0f || p.y < 0.0f) return false;
    out = {p.x, p.y};
    return true;
}

bool readScale(const json_t* v, Vec2& out) {
    float s = 0.0f;
    // A single number scales both axes: 2 gives {2, 2}. Otherwise a pair is needed; negative
    // factors pass in either form.
    if (readNumber(v, kMaxScale, s)) {
        out = {s, s};
        return true;
    }
    return readPair(v, kMaxScale, out);
}

bool readByte(const json_t* v, uint8_t& out) {
    int n = 0;
    if (!readInt(v, 0, 255, n)) return false;
    out = static_cast<uint8_t>(n);
    return true;
}

bool readColor(const json_t* v, Color3& out) {
    if (!json_is_array(v) || json_array_size(v) != 3) return false;
    Color3 c;
    if (!readByte(json_array_get(v, 0), c.r) || !readByte(json_array_get(v, 1), c.g) ||
        !readByte(json_array_get(v, 2), c.b)) {
        return false;
    }
    out = c;
    return true;
}

bool readBool(const json_t* v, bool& out) {
    if (!json_is_boolean(v)) return false;
    out = json_is_true(v);
    return true;
}

bool readString(const json_t* v, std::string& out) {
    if (!json_is_string(v)) return false;
    // The explicit length keeps text after an embedded NUL.
    out.assign(json_string_value(v), json_string_length(v));
    return true;
}

}  // namespace loom::csb
