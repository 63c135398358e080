#pragma once
// Checked reads of the small JSON values a node-tree file is made of. Each returns
// false, leaving `out` alone, when the value has the wrong type or is out of range.

#include <jansson.h>

#include <string>

#include "engine/core/geometry.h"

namespace loom::csb {

// A finite number within [-limit, limit].
bool readNumber(const json_t* v, double limit, float& out);
// An integer (or a number with no fraction) within [lo, hi].
bool readInt(const json_t* v, long long lo, long long hi, int& out);
// [x, y], each within [-limit, limit].
bool readPair(const json_t* v, double limit, Vec2& out);
// [width, height], each within [0, limit].
bool readSize(const json_t* v, double limit, Size& out);
// One number for both axes, or [x, y].
bool readScale(const json_t* v, Vec2& out);
// An integer 0-255.
bool readByte(const json_t* v, uint8_t& out);
// [r, g, b], each 0-255.
bool readColor(const json_t* v, Color3& out);
bool readBool(const json_t* v, bool& out);
bool readString(const json_t* v, std::string& out);

// Members whose names start with "_" are comments and never checked.
inline bool isComment(const char* key) { return key[0] == '_'; }

}  // namespace loom::csb
