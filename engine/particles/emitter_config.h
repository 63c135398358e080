#pragma once
// What an emitter file says, read from an XML property list. The keys and their bounds
// are listed in engine/particles/FORMAT.md; values outside the bounds are clamped (with
// a warning) so a hostile file cannot exhaust memory or stall a frame.

#include <optional>
#include <string>
#include <string_view>

namespace loom {

// Red, green, blue, alpha, each 0..1.
struct ParticleColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

struct EmitterConfig {
    // Hard limits, whatever a file asks for.
    static constexpr int kMaxParticlesLimit = 2000;
    static constexpr double kMaxRate = 10000.0;
    static constexpr double kMaxLife = 60.0;

    int maxParticles = 0;
    double emissionRate = 0.0;  // particles a second
    double duration = -1.0;     // seconds of emission; negative: forever

    double life = 0.0;
    double lifeVariance = 0.0;
    float speed = 0.0f;
    float speedVariance = 0.0f;
    float angle = 90.0f;  // degrees, counter-clockwise from +x: 90 is straight up
    float angleVariance = 0.0f;
    float gravityX = 0.0f;
    float gravityY = 0.0f;
    float positionVarianceX = 0.0f;
    float positionVarianceY = 0.0f;

    float startSize = 8.0f;
    float startSizeVariance = 0.0f;
    float endSize = 8.0f;
    float endSizeVariance = 0.0f;

    ParticleColor startColor;
    ParticleColor startColorVariance{0, 0, 0, 0};
    ParticleColor endColor;
    ParticleColor endColorVariance{0, 0, 0, 0};

    float rotation = 0.0f;  // degrees, clockwise like a node's
    float rotationVariance = 0.0f;
    float spin = 0.0f;  // degrees a second
    float spinVariance = 0.0f;

    std::string texture;  // empty: plain coloured squares
    bool additive = false;
};

struct EmitterParse {
    std::optional<EmitterConfig> config;  // empty when the text is not a usable emitter
    std::string error;                    // why, when empty
};

// Largest emitter text read; anything longer is refused unread.
constexpr size_t kMaxEmitterBytes = 256 * 1024;

// Reads an emitter from XML property-list text. `label` names it in warnings.
EmitterParse parseEmitter(std::string_view xml, std::string_view label);

}  // namespace loom
