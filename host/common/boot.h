#pragma once
// Start-up shared by the window and the headless runner: files, store, trace, seed,
// the Java side's stand-in, the game's application object.

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/application.h"
#include "host/common/java_standin.h"
#include "host/common/options.h"

namespace loom::host {

class Boot {
public:
    // `exeDir`: the binary's folder (the asset pack lies beside it).
    Boot(const Options& options, const std::string& exeDir, bool headless);
    ~Boot();
    Boot(const Boot&) = delete;
    Boot& operator=(const Boot&) = delete;

    // Opens the trace; false (with a message) when the file cannot be written.
    bool openTrace(std::string* error);
    // Hands the host's settings to the game; false (with a message) for a bad one.
    bool configure(std::string* error);
    // Creates the application (the game, or the demo) and launches it.
    bool launch(float framePixelsWide, float framePixelsHigh);
    Application* app() const { return app_.get(); }
    JavaStandIn& java() { return *java_; }
    const std::string& tracePath() const { return tracePath_; }
    // Prints the asset check's misses; true when there were none.
    bool reportMisses() const;
    // Ends the trace file, tears the engine down.
    void shutdown();

private:
    Options options_;
    bool headless_;
    std::unique_ptr<Application> app_;
    std::unique_ptr<JavaStandIn> java_;
    std::FILE* trace_ = nullptr;
    std::string tracePath_;
    bool shutDown_ = false;
};

// The directory holding the running binary.
std::string executableDir();
bool hasDisplay();

}  // namespace loom::host
