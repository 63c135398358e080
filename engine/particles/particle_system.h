#pragma once
// Particle systems loaded from ".plist" property lists.

#include <string>
#include <string_view>

#include "engine/core/node.h"

namespace loom {

class ParticleSystem : public Node {
public:
    // Loads the emitter from the file (through the search paths) and starts emitting.
    // A missing or broken file gives a system that emits nothing (and a warning).
    static ParticleSystem* create(std::string_view plistFile);

    // No new particles; the living ones fade out.
    virtual void stop() = 0;
    // Clears and starts emitting again from the beginning.
    virtual void restart() = 0;
    // Emitting (a stopped system, or one whose duration ran out, is not).
    virtual bool isActive() const = 0;
    virtual size_t particleCount() const = 0;
};

}  // namespace loom
