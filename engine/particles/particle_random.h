#pragma once
// Each particle system's own generator: a 64-bit linear congruential step with the top
// bits taken, so a system's particles depend only on its seed, never on the clock or
// on how many random numbers the game drew.

#include <cstdint>

namespace loom {

class ParticleRandom {
public:
    explicit ParticleRandom(uint64_t seed = 0) { reseed(seed); }

    // Mixes the seed so that neighbouring seeds start far apart.
    void reseed(uint64_t seed) {
        uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        state_ = z ^ (z >> 31);
    }

    uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state_ >> 32);
    }

    // Uniform in [-1, 1].
    float signedUnit() { return static_cast<float>(next() >> 8) * (2.0f / 16777215.0f) - 1.0f; }

    // value + variance * [-1, 1]
    float spread(float value, float variance) { return variance == 0.0f ? value : value + variance * signedUnit(); }

private:
    uint64_t state_ = 0;
};

}  // namespace loom
