#pragma once
// Records every asset lookup that failed (file, node, animation, texture, sound,
// particle file) with the scene that made it, for the asset check.

#include <string>
#include <string_view>
#include <vector>

namespace loom {

enum class MissKind { File, Node, Animation, Texture, Sound, Particle };

struct AssetMiss {
    MissKind kind;
    std::string what;
    std::string scene;  // type name of the running scene's layer, or "" before the first scene
};

class Diagnostics {
public:
    // Logs a warning naming the miss and remembers it (once per kind, name and scene).
    static void recordMiss(MissKind kind, std::string_view what);
    static const std::vector<AssetMiss>& misses();
    static void clear();
    static const char* kindName(MissKind kind);
};

}  // namespace loom
