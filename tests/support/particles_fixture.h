#pragma once
// Engine fixture for the particle tests: assets from tests/data, a clean miss list,
// and the warnings the log wrote.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/diagnostics.h"
#include "engine/particles/particle_system.h"
#include "support/engine_fixture.h"

namespace loom::testing {

class ParticleTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A system from the text of a dictionary's entries ("<key>life</key><real>1</real>...").
    static ParticleSystem* fromEntries(std::string_view entries);
    // The same, added to the running stage.
    ParticleSystem* onStage(std::string_view entries);

    bool missed(MissKind kind, std::string_view what) const;
    bool warned(std::string_view fragment) const;

    std::vector<std::string> warnings;

private:
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

// The property-list text around a dictionary's entries.
std::string emitterText(std::string_view entries);

}  // namespace loom::testing
