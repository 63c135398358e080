/*
 * Collects failed asset lookups in one process-wide list, each with the label of the scene running
 * at the time. A repeated miss is logged again but not stored again.
 */
#include "engine/core/diagnostics.h"

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace loom {

namespace {
std::vector<AssetMiss>& store() {
    static std::vector<AssetMiss> misses;
    return misses;
}
}  // namespace

const char* Diagnostics::kindName(MissKind kind) {
    switch (kind) {
        case MissKind::File: return "file";
        case MissKind::Node: return "node";
        case MissKind::Animation: return "animation";
        case MissKind::Texture: return "texture";
        case MissKind::Sound: return "sound";
        case MissKind::Particle: return "particle";
    }
    return "?";
}

void Diagnostics::recordMiss(MissKind kind, std::string_view what) {
    std::string scene;
    if (Scene* running = Director::instance().runningScene()) scene = running->label();
    // A string_view need not end in a zero byte, so its length is passed along.
    log::warning("missing %s: %.*s", kindName(kind), static_cast<int>(what.size()), what.data());
    for (const AssetMiss& m : store()) {
        // The scene is part of the comparison: one file missed in two differently labelled scenes
        // makes two entries.
        if (m.kind == kind && m.what == what && m.scene == scene) return;
    }
    store().push_back({kind, std::string(what), std::move(scene)});
}

const std::vector<AssetMiss>& Diagnostics::misses() { return store(); }
void Diagnostics::clear() { store().clear(); }

}  // namespace loom
