#pragma once
// Aiming touches at the running scene's nodes the way the runner's scripts do: a path
// of names ("bg/clock", "btns/btn_1"), found depth-first from the running scene, and
// its point the centre of the node's box in the world.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/recording_backend.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/particles/particle_system.h"
#include "host/runner/runner.h"

namespace loom::testing {

inline Node* nodeAtPath(const std::string& path) { return runner::Runner::resolvePath(path); }

// The centre of the named node in the world; a missing node fails the test and gives
// a point outside the screen.
inline Vec2 centreOf(const std::string& path) {
    Node* node = nodeAtPath(path);
    EXPECT_NE(node, nullptr) << "no node at @" << path;
    return node ? runner::Runner::worldCentre(node) : Vec2{-1000.0f, -1000.0f};
}

// The layer's particle system made from `file` (the frame adds them at z-order 6).
inline ParticleSystem* particlesFrom(Node* layer, const std::string& file) {
    if (!layer) return nullptr;
    for (Node* child : layer->children()) {
        auto* system = dynamic_cast<ParticleSystem*>(child);
        if (system && system->file() == file) return system;
    }
    return nullptr;
}

// Every effect the game started, in order, by the name it gave.
inline std::vector<std::string> effectsPlayed(const RecordingBackend& audio) {
    std::vector<std::string> names;
    for (const AudioCall& c : audio.calls()) {
        if (c.op == "playEffect") names.push_back(c.sound.name);
    }
    return names;
}

inline int timesPlayed(const RecordingBackend& audio, const std::string& name) {
    auto names = effectsPlayed(audio);
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

}  // namespace loom::testing
