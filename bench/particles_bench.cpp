// Particle systems: reading an emitter file, one frame of simulation and one frame of
// drawing for a system at the hard cap (the worst a file can ask for).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/particles/emitter_config.h"
#include "engine/particles/particle_system.h"
#include "engine/render/draw_list.h"

namespace {

// At 10000 particles a second, 2000 take 0.2 s to emit, while a life is around 50 s. Particles
// therefore gather far faster than they die, and the load stays steady over a long run.
const std::string kEmitter = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>maxParticles</key><integer>2000</integer>
    <key>emissionRate</key><real>10000</real>
    <key>life</key><real>50</real>
    <key>lifeVariance</key><real>5</real>
    <key>speed</key><real>120</real>
    <key>speedVariance</key><real>40</real>
    <key>angleVariance</key><real>180</real>
    <key>gravityY</key><real>-60</real>
    <key>positionVarianceX</key><real>30</real>
    <key>startSize</key><real>12</real>
    <key>endSize</key><real>2</real>
    <key>startColor</key>
    <dict><key>g</key><real>0.8</real><key>b</key><real>0.3</real></dict>
    <key>endColor</key><dict><key>a</key><real>0</real></dict>
    <key>spin</key><real>90</real>
    <key>spinVariance</key><real>30</real>
    <key>additive</key><true/>
</dict>
</plist>
)";

// A system filled to the cap.
loom::Ref<loom::ParticleSystem> fullSystem() {
    loom::log::setSink([](loom::LogLevel, std::string_view) {});
    // The Ref must take hold before the pool is drained: the drain drops the pool's own reference,
    // which would otherwise be the last one.
    loom::Ref<loom::ParticleSystem> s(loom::ParticleSystem::createFromString(kEmitter, "bench"));
    loom::AutoreleasePool::current().drain();
    // Seeded before the first step, so each run starts from the same random particles.
    s->setSeed(1);
    s->simulate(1.0 / 30.0);
    return s;
}

void BM_ParseEmitter(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(loom::parseEmitter(kEmitter, "bench"));
}
BENCHMARK(BM_ParseEmitter);

void BM_SimulateFrameAtCap(benchmark::State& state) {
    loom::Ref<loom::ParticleSystem> s = fullSystem();
    for (auto _ : state) s->simulate(1.0 / 30.0);
    // The count is read once, after the loop, so the rate is based on the particles alive at the
    // end.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s->particleCount()));
}
BENCHMARK(BM_SimulateFrameAtCap);

void BM_DrawFrameAtCap(benchmark::State& state) {
    loom::Ref<loom::ParticleSystem> s = fullSystem();
    loom::DrawList list;
    for (auto _ : state) {
        // The list outlives the passes; without this each pass would add its quads to those of the
        // passes before.
        list.clear();
        s->visit(list, loom::Affine::identity(), 1.0f);
        benchmark::DoNotOptimize(list.quads().data());
    }
    // Nothing simulates inside the loop, so this count holds for each pass drawn.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s->particleCount()));
}
BENCHMARK(BM_DrawFrameAtCap);

}  // namespace
