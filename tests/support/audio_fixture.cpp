/*
 * Surrounds each audio test with a temporary asset directory, a recording device and sinks that
 * copy warnings and trace lines into vectors. Set-up saves the file system's root and search paths
 * before replacing them, and tear-down puts them back. The Audio singleton is handed the device,
 * while the fixture keeps a plain pointer to read it through.
 */
#include "support/audio_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"

namespace loom::testing {

namespace fs = std::filesystem;

void AudioTest::SetUp() {
    EngineTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "loom-audio-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's own buffer; dir_ is set only
    // on success, and tear-down removes nothing while it is empty.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    FileSystem& files = FileSystem::instance();
    oldRoot_ = files.assetRoot();
    oldPaths_ = files.searchPaths();
    files.setAssetRoot(dir_);
    files.clearSearchPaths();
    files.addSearchPath("sounds");
    Diagnostics::clear();
    Audio::instance().reset();
    installRecorder();
    log::setSink([this](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    Trace::setSink([this](const std::string& line) { trace.push_back(line); });
}

void AudioTest::TearDown() {
    // Both sinks capture this fixture, so they have to go before it is destroyed.
    Trace::setSink(nullptr);
    log::setSink(nullptr);
    Audio::instance().reset();
    Diagnostics::clear();
    FileSystem& files = FileSystem::instance();
    files.setAssetRoot(oldRoot_);
    files.clearSearchPaths();
    for (const std::string& p : oldPaths_) files.addSearchPath(p);
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    EngineTest::TearDown();
}

std::string AudioTest::addAsset(std::string_view name, std::string_view bytes) {
    std::string path = assetPath(name);
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

RecordingBackend& AudioTest::installRecorder() {
    auto recording = std::make_unique<RecordingBackend>();
    // Taken before the move, which leaves the unique_ptr null.
    recorder_ = recording.get();
    Audio::instance().setBackend(std::move(recording));
    // The volume handed to every new device is not what a test is about.
    recorder_->clearCalls();
    return *recorder_;
}

std::vector<std::string> AudioTest::soundTrace(size_t from) const {
    std::vector<std::string> out;
    for (size_t i = from; i < trace.size(); ++i) {
        const std::string& line = trace[i];
        // Each marker includes the closing quote, so "sound" does not also match a "sound-stop"
        // line and add it twice.
        for (const char* ev : {"\"ev\":\"sound\"", "\"ev\":\"sound-stop\"", "\"ev\":\"volume\""}) {
            if (line.find(ev) != std::string::npos) out.push_back(line);
        }
    }
    return out;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer from getenv; old_ stays unset if the
    // variable did not exist, which differs from an empty value.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

}  // namespace loom::testing
