#pragma once
// Audio tests: a scratch asset root (with the game's "sounds" search path), the
// recording device installed, and the log and the trace captured.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/recording_backend.h"
#include "support/engine_fixture.h"

namespace loom::testing {

class AudioTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Full path of `name` under the asset root.
    std::string assetPath(std::string_view name) const { return dir_ + "/" + std::string(name); }
    // Writes a file under the asset root (the recording device never reads it).
    std::string addAsset(std::string_view name, std::string_view bytes = "");

    RecordingBackend& recorder() { return *recorder_; }
    // Installs a fresh recording device and returns it.
    RecordingBackend& installRecorder();

    // The trace lines about sound ("sound", "sound-stop", "volume") since `from`.
    std::vector<std::string> soundTrace(size_t from = 0) const;

    std::vector<std::string> warnings;
    std::vector<std::string> trace;

private:
    std::string dir_;
    std::string oldRoot_;
    std::vector<std::string> oldPaths_;
    RecordingBackend* recorder_ = nullptr;
};

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace loom::testing
