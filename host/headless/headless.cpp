#include "host/headless/headless.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/audio/recording_backend.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"
#include "engine/net/transfer_loop.h"
#include "engine/render/render_service.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "host/common/boot.h"
#include "host/common/game_entry.h"
#include "host/demo/demo.h"
#include "host/runner/runner.h"

namespace loom::host {

namespace {

constexpr double kIdleSeconds = 10.0;

void stopOnSignal(int signal) { runner::requestStop(signal); }

// `timeout` and a cancelled CI job end a run with SIGTERM, a terminal with SIGINT: the
// runner stops at the next frame and closes the trace. SDL must not take them first
// (its video subsystem installs handlers that turn them into quit events nobody reads).
void catchStopSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool gameScene(const std::string& name) { return gameKnowsScene(name); }

}  // namespace

bool readRunScript(const Options& o, runner::Script& script, std::string& error) {
    std::string text;
    std::string name;
    if (o.autoplay) {
        text = o.demo ? demo::demoAutoplayScript() : gameAutoplayScript();
        name = "<autoplay>";
    } else if (o.scriptFile == "-") {
        std::stringstream ss;
        ss << std::cin.rdbuf();
        text = ss.str();
        name = "<stdin>";
    } else if (!o.scriptFile.empty()) {
        std::ifstream in(o.scriptFile);
        if (!in) {
            error = o.scriptFile + ": cannot read the script";
            return false;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
        name = o.scriptFile;
    } else {
        // No script: let the game run by itself for a while.
        text = "wait " + std::to_string(kIdleSeconds) + "\n";
        name = "<idle>";
    }
    runner::ScriptError err;
    // The demo's scenes are not the game's: only the game's names are checked.
    auto parsed = runner::parseScript(text, name, &err, o.demo ? nullptr : &gameScene);
    if (!parsed) {
        error = err.text();
        return false;
    }
    script = std::move(*parsed);
    return true;
}

int runHeadless(const Options& options, const std::string& exeDir) {
    catchStopSignals();
    runner::Script script;
    std::string error;
    if (!readRunScript(options, script, error)) {
        std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
        return 2;
    }
    Boot boot(options, exeDir, true);
    if (!boot.configure(&error) || !boot.openTrace(&error)) {
        std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
        return 2;
    }
    // Headless runs keep stderr for warnings and errors; every line is in the trace.
    log::setConsoleLevel(LogLevel::Warning);
    Audio::instance().setBackend(std::make_unique<RecordingBackend>());
    RenderService::instance().setDrawEveryFrame(false);
    // The virtual clock does not run ahead of the network: each frame waits for it.
    TransferLoop::instance().setSettleEachFrame(true);
    // ... but a stop signal does not wait for a stalled server's time-out.
    TransferLoop::instance().setSettleInterrupt([] { return runner::stopSignal() != 0; });
    // The renderer is made by the first frame drawn, for a capture; a run that captures
    // nothing never makes one. It draws in software: the same sprites as the window's
    // GL, without the driver's 70 MB, so a whole game with its photos stays under 50 MB.
    RenderService::instance().setRendererFactory([]() -> std::shared_ptr<Renderer> {
        std::shared_ptr<Renderer> made = SdlRenderer::createHeadless(SdlRenderer::Kind::Software);
        if (!made) log::warning("no renderer: captures will fail");
        return made;
    });
    // Images are decoded only for what is drawn or tested pixel by pixel.
    TextureCache::instance().setDecodePolicy(DecodePolicy::WhenNeeded);
    // As in the window: a capture completes in the frame after its picture, so a
    // recording of the window replays to the same trace.
    ScreenCapture::instance().setCompleteInDrawFrame(false);

    std::string captureDir = options.captureDir.empty() ? FileSystem::instance().writableDir() : options.captureDir;
    if (!boot.launch(640.0f, 960.0f)) {
        std::fprintf(stderr, "runway-dreams: the game did not start\n");
        return 1;
    }
    runner::Runner run(std::move(script), {captureDir, {}});
    runner::RunEnd end = run.run(&error);
    int status = 0;
    if (end == runner::RunEnd::Error) {
        std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
        status = 2;
    } else if (end == runner::RunEnd::GameEnded) {
        status = Director::instance().exitStatus();
    } else if (end == runner::RunEnd::Signalled) {
        status = 128 + runner::stopSignal();
    }
    ScreenCapture::instance().finishEncoding();
    if (options.checkAssets && !boot.reportMisses() && status == 0) status = 1;
    boot.shutdown();
    RenderService::instance().setRendererFactory(nullptr);
    RenderService::instance().setRenderer(nullptr);
    return status;
}

}  // namespace loom::host
