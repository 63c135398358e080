#include "host/headless/headless.h"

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

bool readScript(const Options& o, runner::Script& script, std::string& error) {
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
    auto parsed = runner::parseScript(text, name, &err);
    if (!parsed) {
        error = err.text();
        return false;
    }
    script = std::move(*parsed);
    return true;
}

}  // namespace

int runHeadless(const Options& options, const std::string& exeDir) {
    runner::Script script;
    std::string error;
    if (!readScript(options, script, error)) {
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
    // The GL context (tens of milliseconds and of megabytes) is opened by the first
    // frame drawn, for a capture; a run that captures nothing never opens it.
    RenderService::instance().setRendererFactory([]() -> std::shared_ptr<Renderer> {
        std::shared_ptr<Renderer> made = SdlRenderer::createHeadless();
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
    runner::Runner run(std::move(script), {captureDir});
    runner::RunEnd end = run.run(&error);
    int status = 0;
    if (end == runner::RunEnd::Error) {
        std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
        status = 2;
    } else if (end == runner::RunEnd::GameEnded) {
        status = Director::instance().exitStatus();
    }
    ScreenCapture::instance().finishEncoding();
    if (options.checkAssets && !boot.reportMisses() && status == 0) status = 1;
    boot.shutdown();
    RenderService::instance().setRendererFactory(nullptr);
    RenderService::instance().setRenderer(nullptr);
    return status;
}

}  // namespace loom::host
