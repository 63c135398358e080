#pragma once
// The game's numbered names: "btn_" + 3, "main/d_" + 2 + ".png", "inComing_" + 1.

#include <string>

inline std::string numbered(const std::string& prefix, long n, const std::string& suffix = "") {
    return prefix + std::to_string(n) + suffix;
}
