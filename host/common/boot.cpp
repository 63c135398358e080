#include "host/common/boot.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/audio/recording_backend.h"
#include "engine/bridge/host_bridge.h"
#include "engine/core/diagnostics.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"
#include "engine/net/http_client.h"
#include "engine/net/transfer_loop.h"
#include "engine/store/store.h"
#include "host/common/game_entry.h"
#include "host/demo/demo.h"

namespace loom::host {

// Reads the link Linux keeps to the running binary, so /opt/g/run gives /opt/g; if it cannot be
// read, the current folder is used.
std::string executableDir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

// A variable that is set but empty counts as no display.
bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

Boot::Boot(const Options& options, const std::string& exeDir, bool headless)
    : options_(options), headless_(headless) {
    FileSystem& files = FileSystem::instance();
    files.setAssetRoot(options.assetsDir.empty() ? exeDir + "/assets" : options.assetsDir);
    // Absolute, so the paths stored for downloaded images name the files wherever the
    // game reads them from (a relative stored path is never loaded).
    if (!options.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::absolute(options.dataDir, ec);
        files.setWritableDir(ec ? options.dataDir : dir.string());
    }
    // The writable folder has to be set by now, because the store's path is built from it.
    Store::instance().open(files.writablePath(Store::kFileName));
    // 0 leaves each transfer the engine's own time-out.
    TransferLoop::instance().setTotalTimeoutOverride(options.netTimeout);

    // A given seed wins; otherwise a headless run takes 1, so its random stream repeats, and a
    // window takes the clock.
    unsigned seed = options.seedGiven ? options.seed : (headless ? 1u : static_cast<unsigned>(std::time(nullptr)));
    Random::seed(seed);
    if (!headless) log::info("random seed %u (replay with --seed %u)", seed, seed);

    // The window's ads sit in the top strip: about a twelfth of a phone's height.
    java_ = std::make_unique<JavaStandIn>(options.hostDelay, 80);
}

Boot::~Boot() { shutdown(); }

bool Boot::openTrace(std::string* error) {
    if (options_.traceFile.empty()) return true;
    if (options_.traceFile == "-") {
        trace_ = stdout;
        tracePath_ = "-";
    } else {
        trace_ = std::fopen(options_.traceFile.c_str(), "w");
        if (!trace_) {
            if (error) *error = "cannot write the trace file " + options_.traceFile;
            return false;
        }
        std::error_code ec;
        tracePath_ = std::filesystem::absolute(options_.traceFile, ec).string();
    }
    // The sink keeps its own copy of this pointer, so shutdown has to clear the sink before it
    // closes the file.
    std::FILE* out = trace_;
    Trace::setSink([out](const std::string& line) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
    });
    return true;
}

bool Boot::configure(std::string* error) {
    if (options_.demo) return true;
    return configureGame(options_.promoUrl, options_.privacyUrl, options_.startScene, error);
}

bool Boot::launch(float framePixelsWide, float framePixelsHigh) {
    setCurrentView(std::make_unique<View>("thisGame", framePixelsWide, framePixelsHigh));
    // The opener reaches java_ through this, so shutdown removes it before java_ goes.
    Platform::setLinkOpener([this](const std::string& url) { java_->openLink(url); });
    app_ = options_.demo ? demo::createDemoApplication() : createGameApplication();
    ContextAttributes attributes;
    app_->requestContext(attributes);
    return app_->launch();
}

bool Boot::reportMisses() const {
    const auto& misses = Diagnostics::misses();
    for (const AssetMiss& m : misses) {
        std::fprintf(stderr, "missing %s: %s (scene %s)\n", Diagnostics::kindName(m.kind), m.what.c_str(),
                     m.scene.empty() ? "-" : m.scene.c_str());
    }
    if (!misses.empty()) std::fprintf(stderr, "asset check: %zu missing\n", misses.size());
    return misses.empty();
}

void Boot::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // Skipped for the demo, and when launch never created an application.
    if (!options_.demo && app_) shutdownGame();
    HttpClient::instance().shutdown();
    Director::instance().reset();
    app_.reset();
    Platform::setLinkOpener(nullptr);
    java_.reset();
    Store::instance().close();
    Trace::setSink(nullptr);
    // stdout belongs to the process, so it is flushed and left open.
    if (trace_ && trace_ != stdout) std::fclose(trace_);
    if (trace_ == stdout) std::fflush(stdout);
    trace_ = nullptr;
}

}  // namespace loom::host
