// Arbitrary bytes as an emitter file's text: reading must never crash, hang or grow
// without bound, and whatever loads must simulate and draw within its limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"
#include "engine/render/draw_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        loom::log::setSink([](loom::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    loom::Ref<loom::ParticleSystem> system(loom::ParticleSystem::createFromString(text, "fuzz"));
    loom::AutoreleasePool::current().drain();
    for (int frame = 0; frame < 8; ++frame) system->simulate(1.0 / 30.0);
    if (system->particleCount() > static_cast<size_t>(loom::EmitterConfig::kMaxParticlesLimit)) std::abort();
    loom::DrawList list;
    system->visit(list, loom::Affine::identity(), 1.0f);
    if (list.size() > system->particleCount()) std::abort();
    loom::Diagnostics::clear();
    return 0;
}
