/*
 * Runs and draws particle effects as scene nodes. Both create functions get a config, from the
 * library for a file or parsed afresh for text, and pass it to setEmitter, which finds the texture
 * and starts emission through restart. Once the node enters the scene, the scheduler drives
 * simulate, which ages particles, emits new ones and then checks whether the system should remove
 * itself. draw makes one quad for each living particle. With a null config the node still exists
 * but emits nothing.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/files/file_system.h"
#include "engine/particles/emitter_library.h"
#include "engine/render/texture.h"

namespace loom {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Same slack as the actions use, so a 1 s life ends on the 30th frame, not the 31st.
constexpr double kTimeSlack = 1e-6;
// Only the address matters: it identifies this update to the scheduler.
const char kUpdateKey = 0;
// Each new system takes the next value, so with the same starting seed the look of a system
// depends on the order of creation.
uint64_t g_nextSeed = 1;

float lerp(float a, float b, float t) { return a + (b - a) * t; }

uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

ParticleColor spreadColor(ParticleRandom& random, const ParticleColor& base, const ParticleColor& variance) {
    auto one = [&](float v, float var) { return std::clamp(random.spread(v, var), 0.0f, 1.0f); };
    // Braces evaluate left to right, which fixes the order of the random draws as r, g, b, a.
    return {one(base.r, variance.r), one(base.g, variance.g), one(base.b, variance.b), one(base.a, variance.a)};
}

// The texture by its name through the search paths, else beside the emitter file
// (asset packs keep a burst's image next to it). Null, with a recorded miss, when neither.
Texture* findTexture(const std::string& name, std::string_view emitterFile) {
    FileSystem& files = FileSystem::instance();
    size_t slash = emitterFile.rfind('/');
    // For "fx/burst.plist" and "spark.png", the second try is "fx/spark.png". If that fails too,
    // the plain name is loaded, so a miss is recorded under the name the emitter gave.
    if (files.resolve(name).empty() && slash != std::string_view::npos) {
        std::string beside = std::string(emitterFile.substr(0, slash + 1)) + name;
        if (!files.resolve(beside).empty()) return TextureCache::instance().load(beside);
    }
    return TextureCache::instance().load(name);
}

}  // namespace

ParticleSystem::ParticleSystem() { random_.reseed(g_nextSeed++); }

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
}

void ParticleSystem::seedSequence(uint64_t base) { g_nextSeed = base; }

ParticleSystem* ParticleSystem::create(std::string_view plistFile) {
    auto* system = make<ParticleSystem>();
    system->setEmitter(EmitterLibrary::instance().load(plistFile), plistFile);
    return system;
}

ParticleSystem* ParticleSystem::createFromString(std::string_view plistText, std::string_view label) {
    auto* system = make<ParticleSystem>();
    EmitterParse parsed = parseEmitter(plistText, label);
    std::shared_ptr<const EmitterConfig> config;
    if (parsed.config) {
        config = std::make_shared<const EmitterConfig>(std::move(*parsed.config));
    } else {
        log::warning("particles %.*s: %s", static_cast<int>(label.size()), label.data(), parsed.error.c_str());
        Diagnostics::recordMiss(MissKind::Particle, label);
    }
    system->setEmitter(std::move(config), label);
    return system;
}

void ParticleSystem::setEmitter(std::shared_ptr<const EmitterConfig> config, std::string_view file) {
    config_ = std::move(config);
    file_ = std::string(file);
    if (config_ && !config_->texture.empty()) {
        texture_ = findTexture(config_->texture, file_);
        // The system holds its own reference for as long as it lives; the destructor gives it
        // back.
        if (texture_) texture_->retain();
        textureMissing_ = texture_ == nullptr;
    }
    if (config_) particles_.reserve(static_cast<size_t>(std::min(config_->maxParticles, 64)));
    restart();
}

void ParticleSystem::stop() { active_ = false; }

void ParticleSystem::restart() {
    // The generator is not reseeded, so a restarted system goes on with new random values. For an
    // exact repeat, call setSeed as well.
    particles_.clear();
    elapsed_ = 0.0;
    carry_ = 0.0;
    ranOut_ = false;
    active_ = config_ != nullptr;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Scheduled again on every entry: leaving with cleanup drops the update.
    Scheduler::instance().schedule(this, &kUpdateKey, [this](double dt) { simulate(dt); });
}

void ParticleSystem::simulate(double dt) {
    // Written as a negated comparison so that NaN is refused along with zero and negative steps.
    if (!config_ || !(dt > 0.0) || !std::isfinite(dt)) return;
    Ref<ParticleSystem> hold(this);  // removing itself may drop the parent's reference
    // Ageing goes first, so particles that die make room under the cap in the same step, and new
    // ones are first drawn at age zero.
    ageParticles(dt);
    if (active_) emit(dt);
    finishIfDone();
}

void ParticleSystem::ageParticles(double dt) {
    const Vec2 pull{config_->gravityX * static_cast<float>(dt), config_->gravityY * static_cast<float>(dt)};
    const auto step = static_cast<float>(dt);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life - kTimeSlack) {
            p = particles_.back();  // order does not matter: swap the last one in
            particles_.pop_back();
            // The index stays put, because the particle moved into this slot has not been aged
            // yet.
            continue;
        }
        // Velocity changes before position, so the outcome depends slightly on the step size.
        p.velocity += pull;
        p.position += p.velocity * step;
        p.rotation += p.spin * step;
        ++i;
    }
}

void ParticleSystem::emit(double dt) {
    const EmitterConfig& c = *config_;
    double window = dt;
    // Only the part of the step inside the duration emits. With duration 1.0, elapsed 0.9 and dt
    // 0.2, the window is 0.1.
    if (c.duration >= 0.0) window = std::clamp(c.duration - elapsed_, 0.0, dt);
    elapsed_ += dt;
    // At 90 a second and dt 1/60, each step adds 1.5: the first emits one and carries 0.5, the
    // second emits two and carries nothing.
    carry_ += c.emissionRate * window;
    const auto cap = static_cast<size_t>(c.maxParticles);
    // The small tolerance lets a sum that rounding left just under 1 still count as a whole
    // particle. The carry can then drop slightly below zero, which the max further down repairs.
    while (carry_ >= 1.0 - 1e-9 && particles_.size() < cap) {
        emitOne();
        carry_ -= 1.0;
    }
    // A full system owes nothing: it must not burst when room comes free.
    if (carry_ >= 1.0) carry_ -= std::floor(carry_);
    carry_ = std::max(carry_, 0.0);
    if (c.duration >= 0.0 && elapsed_ >= c.duration - kTimeSlack) {
        active_ = false;
        // Set only here, so a system halted by stop() before its duration ends does not remove
        // itself.
        ranOut_ = true;
    }
}

void ParticleSystem::emitOne() {
    const EmitterConfig& c = *config_;
    Particle p;
    p.life = c.lifeVariance == 0.0 ? c.life : c.life + c.lifeVariance * random_.signedUnit();
    // Keeps every stored life above zero, which quadFor relies on when it divides by it.
    if (p.life <= kTimeSlack) return;  // takes its turn but never shows
    // The order of the draws from here on decides what a given seed looks like; moving one changes
    // every effect with a fixed seed. A variance of zero draws nothing.
    p.position = {random_.spread(0.0f, c.positionVarianceX), random_.spread(0.0f, c.positionVarianceY)};
    float angle = random_.spread(c.angle, c.angleVariance) * kPi / 180.0f;
    float speed = random_.spread(c.speed, c.speedVariance);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.startSize = std::max(0.0f, random_.spread(c.startSize, c.startSizeVariance));
    p.endSize = std::max(0.0f, random_.spread(c.endSize, c.endSizeVariance));
    p.startColor = spreadColor(random_, c.startColor, c.startColorVariance);
    p.endColor = spreadColor(random_, c.endColor, c.endColorVariance);
    p.rotation = random_.spread(c.rotation, c.rotationVariance);
    p.spin = random_.spread(c.spin, c.spinVariance);
    particles_.push_back(p);
}

void ParticleSystem::finishIfDone() {
    // Removal may release the last outside reference to this node; simulate holds one of its own
    // until it returns.
    if (autoRemove_ && ranOut_ && particles_.empty() && parent()) removeFromParent(true);
}

void ParticleSystem::draw(DrawList& list, const Affine& world, float opacity) {
    // A named texture that could not be loaded draws nothing, like a sprite's.
    if (textureMissing_ || opacity <= 0.0f) return;
    for (const Particle& p : particles_) list.add(quadFor(p, world, opacity));
}

Quad ParticleSystem::quadFor(const Particle& p, const Affine& world, float opacity) const {
    float t = static_cast<float>(std::clamp(p.age / p.life, 0.0, 1.0));
    float half = lerp(p.startSize, p.endSize, t) * 0.5f;
    float rad = p.rotation * kPi / 180.0f;
    float cr = std::cos(rad);
    float sr = std::sin(rad);
    // Clockwise in a y-up space, like a node's rotation.
    auto corner = [&](float x, float y) {
        // At 90 degrees cr is 0 and sr is 1, so the point (1, 0) goes to (0, -1), a clockwise
        // quarter turn.
        return world.apply({p.position.x + x * cr + y * sr, p.position.y - x * sr + y * cr});
    };
    Quad q;
    q.corners[0] = corner(-half, -half);
    q.corners[1] = corner(half, -half);
    q.corners[2] = corner(half, half);
    q.corners[3] = corner(-half, half);
    q.texture = texture_;
    if (texture_) q.source = {0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
    Color3 tint = color();
    // The node's colour tints red, green and blue, while its opacity scales only alpha. Halfway
    // from 1 to 0 under a white tint gives 0.5, which toByte rounds to 128.
    q.color = {toByte(lerp(p.startColor.r, p.endColor.r, t) * tint.r / 255.0f),
               toByte(lerp(p.startColor.g, p.endColor.g, t) * tint.g / 255.0f),
               toByte(lerp(p.startColor.b, p.endColor.b, t) * tint.b / 255.0f),
               toByte(lerp(p.startColor.a, p.endColor.a, t) * opacity)};
    // config_ is not null here, because particles come only from emitOne, which needs a config.
    q.blend = config_->additive ? Blend::Additive : Blend::Normal;
    q.globalZ = globalZOrder();
    return q;
}

}  // namespace loom
