#pragma once
// Particle systems loaded from ".plist" emitter files (keys in FORMAT.md beside this).
//
// A system is a node: its particles live in its own node space, so moving the node moves
// the particles already out (the game's trails and bursts follow the finger that way).
// It advances through a per-frame update with the scheduler, not through an action, so
// stopping a node's actions never freezes its particles; like actions, it advances only
// while the node is part of the running scene and not paused.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "engine/particles/emitter_config.h"
#include "engine/particles/particle_random.h"
#include "engine/render/draw_list.h"

namespace loom {

class Texture;

struct Particle {
    Vec2 position;  // node space
    Vec2 velocity;
    double age = 0.0;
    double life = 0.0;
    float startSize = 0.0f;
    float endSize = 0.0f;
    ParticleColor startColor;
    ParticleColor endColor;
    float rotation = 0.0f;
    float spin = 0.0f;
};

class ParticleSystem : public Node {
public:
    ParticleSystem();
    ~ParticleSystem() override;

    // Loads the emitter from the file (through the search paths) and starts emitting.
    // A missing or broken file gives a system that emits nothing (and a warning).
    static ParticleSystem* create(std::string_view plistFile);
    // The same from the file's text; `label` names it in warnings. Not cached.
    static ParticleSystem* createFromString(std::string_view plistText, std::string_view label = "<text>");

    // No new particles; the living ones live out their life.
    void stop();
    // Clears the particles and starts emitting again from the beginning.
    void restart();
    // Emitting (a stopped system, or one whose duration ran out, is not).
    bool isActive() const { return active_; }
    size_t particleCount() const { return particles_.size(); }

    // False when the file was missing or broken: such a system never emits.
    bool isLoaded() const { return config_ != nullptr; }
    const std::string& file() const { return file_; }
    const EmitterConfig* config() const { return config_.get(); }
    const std::vector<Particle>& particles() const { return particles_; }
    Texture* texture() const { return texture_; }

    // A finite system removes itself from its parent once its duration ran out and its
    // last particle died. Off by default; stop() never removes.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool autoRemoveOnFinish() const { return autoRemove_; }

    // Replaces the generator's seed (tests; a fixed look for one effect).
    void setSeed(uint64_t seed) { random_.reseed(seed); }
    // Where the seeds of systems created from now on start (hosts pass their --seed).
    static void seedSequence(uint64_t base);

    // Advances by `dt` seconds; the scheduler calls it every frame while the node runs.
    void simulate(double dt);

    void onEnter() override;
    void draw(DrawList& list, const Affine& world, float opacity) override;

private:
    void setEmitter(std::shared_ptr<const EmitterConfig> config, std::string_view file);
    void ageParticles(double dt);
    void emit(double dt);
    void emitOne();
    void finishIfDone();
    Quad quadFor(const Particle& p, const Affine& world, float opacity) const;

    std::shared_ptr<const EmitterConfig> config_;
    std::string file_;
    Texture* texture_ = nullptr;
    bool textureMissing_ = false;
    std::vector<Particle> particles_;
    ParticleRandom random_;
    double elapsed_ = 0.0;
    double carry_ = 0.0;  // fraction of a particle owed to the next frame
    bool active_ = false;
    bool ranOut_ = false;
    bool autoRemove_ = false;
};

}  // namespace loom
