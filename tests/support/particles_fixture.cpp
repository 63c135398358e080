/*
 * Prepares the engine for particle tests and builds particle systems from short property-list
 * fragments. SetUp redirects the file system to the test data and collects warnings, and TearDown
 * restores both. A test passes dictionary entries to fromEntries() or onStage(), which wrap them
 * with emitterText() before parsing, then asks missed() and warned() what the engine reported.
 */
#include "support/particles_fixture.h"

#include "engine/core/log.h"
#include "engine/files/file_system.h"

namespace loom::testing {

std::string emitterText(std::string_view entries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // The entries go in unescaped, so the caller supplies well-formed XML with its own key and
    // value tags.
    text += entries;
    text += "\n</dict>\n</plist>\n";
    return text;
}

void ParticleTest::SetUp() {
    EngineTest::SetUp();
    FileSystem& files = FileSystem::instance();
    savedRoot_ = files.assetRoot();
    savedPaths_ = files.searchPaths();
    files.setAssetRoot(LOOM_TEST_DATA_DIR);
    files.clearSearchPaths();
    Diagnostics::clear();
    warnings.clear();
    log::setSink([this](LogLevel level, std::string_view text) {
        // Only this exact level is kept; an error line does not satisfy warned().
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
}

void ParticleTest::TearDown() {
    EngineTest::TearDown();
    // The sink writes to this object's vector, so it is removed before the fixture goes away.
    log::setSink(nullptr);
    FileSystem& files = FileSystem::instance();
    files.setAssetRoot(savedRoot_);
    files.clearSearchPaths();
    for (const std::string& p : savedPaths_) files.addSearchPath(p);
    Diagnostics::clear();
}

ParticleSystem* ParticleTest::fromEntries(std::string_view entries) {
    return ParticleSystem::createFromString(emitterText(entries), "test emitter");
}

ParticleSystem* ParticleTest::onStage(std::string_view entries) {
    ParticleSystem* system = fromEntries(entries);
    stage()->addChild(system);
    return system;
}

bool ParticleTest::missed(MissKind kind, std::string_view what) const {
    for (const AssetMiss& m : Diagnostics::misses()) {
        if (m.kind == kind && m.what == what) return true;
    }
    return false;
}

bool ParticleTest::warned(std::string_view fragment) const {
    for (const std::string& w : warnings) {
        if (w.find(fragment) != std::string::npos) return true;
    }
    return false;
}

}  // namespace loom::testing
