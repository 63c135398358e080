#include "host/desktop/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "engine/audio/audio.h"
#include "engine/audio/recording_backend.h"
#include "engine/audio/sdl_mixer_backend.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/exact_fit.h"
#include "engine/render/render_service.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"
#include "engine/files/file_system.h"
#include "host/common/boot.h"
#include "host/common/feed.h"
#include "host/desktop/ad_overlay.h"
#include "host/desktop/frame_pacer.h"
#include "host/desktop/frame_times.h"
#include "host/desktop/link_opener.h"
#include "host/desktop/recorder.h"
#include "host/headless/headless.h"
#include "host/runner/runner.h"

namespace loom::host {

namespace {

struct Input {
    bool isBack = false;
    TouchKind kind = TouchKind::Down;
    Vec2 at;
};

class Window {
public:
    Window(const Options& o, Boot& boot) : options_(o), boot_(boot) {}
    ~Window();
    bool open(std::string* error);
    int run();
    // Plays a script (or the autoplay) in real time: the script is the only finger.
    int play(runner::Script script);
    // The picture's size in pixels: what the game's view stretches its design area over.
    Size pixelSize() const {
        Letterbox box = picture();
        return {static_cast<float>(box.width), static_cast<float>(box.height)};
    }

private:
    void pollEvents();
    void onWindowEvent(const SDL_WindowEvent& e);
    Letterbox picture() const;
    void fitToPicture();
    void queueTouch(TouchKind kind, int x, int y);
    void deliverOne();
    void step();
    void scriptFrame();
    void pace();

    const Options& options_;
    Boot& boot_;
    SDL_Window* window_ = nullptr;
    std::shared_ptr<SdlRenderer> renderer_;
    Recorder recorder_;
    std::deque<Input> inputs_;
    bool mouseDown_ = false;
    bool minimised_ = false;
    FramePacer pacer_{SDL_GetPerformanceFrequency(), 30};
    LinkOpener links_;
    // The window's size as of the event being handled: a click queued before a resize
    // is placed in the picture it was made on.
    int width_ = 640;
    int height_ = 960;
    FrameTimes frameTimes_;
};

Window::~Window() {
    RenderService::instance().setRenderer(nullptr);
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start the video: ") + SDL_GetError();
        return false;
    }
    // Portrait, two thirds as wide as high, fitted to the display.
    int h = 960;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        h = std::min({h, usable.h * 9 / 10, usable.w * 9 / 10 * 3 / 2});
        h = std::max(h, 240);
    }
    int w = h * 2 / 3;
    width_ = w;
    height_ = h;
    window_ = SDL_CreateWindow("Runway Dreams Atelier", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
        if (error) *error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 160, 240);
    SDL_GetWindowSize(window_, &width_, &height_);
    renderer_ = SdlRenderer::createForWindow(window_);
    if (!renderer_) {
        if (error) *error = "cannot draw into the window";
        return false;
    }
    RenderService::instance().setRenderer(renderer_);
    RenderService::instance().setDrawEveryFrame(true);
    // The next screen's images decode on workers while the fade's first half runs;
    // a photo is encoded on a worker and its completion comes once the file is whole.
    TextureCache::instance().setDecodePolicy(DecodePolicy::Background);
    ScreenCapture::instance().setCompleteInDrawFrame(false);
    installAdOverlay(*renderer_, boot_.java(), links_);
    boot_.java().setLinkListener([this](const std::string& url) { links_.open(url); });
    fitToPicture();
    if (!frameTimes_.open(FrameTimes::pathFromEnvironment(), error)) return false;
    if (!options_.recordFile.empty()) {
        unsigned seed = static_cast<unsigned>(Random::state() >> 16);
        if (!recorder_.open(options_.recordFile, options_.seedGiven ? options_.seed : seed, options_.hostDelay, error))
            return false;
    }
    return true;
}

Letterbox Window::picture() const { return Letterbox::fit(width_, height_); }

// The game's view covers the picture, not the window; the banner the stand-in reports
// is 80 design points of it.
void Window::fitToPicture() {
    Letterbox box = picture();
    if (View* v = currentView()) v->setFrameSize(static_cast<float>(box.width), static_cast<float>(box.height));
    boot_.java().setBannerPixels(static_cast<int>(std::lround(80.0 * box.height / kDesignHeight)));
}

void Window::queueTouch(TouchKind kind, int x, int y) {
    Letterbox box = picture();
    Vec2 at;
    if (kind == TouchKind::Down) {
        // A press in the bars reaches nothing.
        if (!box.toDesign(x, y, at)) return;
    } else {
        at = box.toDesignClamped(x, y);
    }
    Input in{false, kind, scriptPrecision(at)};
    // Moves between two frames come to one: the finger's latest place.
    if (kind == TouchKind::Move && !inputs_.empty() && !inputs_.back().isBack &&
        inputs_.back().kind == TouchKind::Move) {
        inputs_.back() = in;
        return;
    }
    inputs_.push_back(in);
}

void Window::onWindowEvent(const SDL_WindowEvent& e) {
    Application* app = boot_.app();
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            width_ = e.data1;
            height_ = e.data2;
            fitToPicture();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!minimised_ && app) app->enteredBackground();
            minimised_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (minimised_ && app) app->enteringForeground();
            minimised_ = false;
            pacer_.restart();
            break;
        default: break;
    }
}

void Window::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: Director::instance().end(0); break;
            case SDL_WINDOWEVENT: onWindowEvent(e.window); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_ && picture().contains(e.button.x, e.button.y)) {
                    mouseDown_ = true;
                    queueTouch(TouchKind::Down, e.button.x, e.button.y);
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_) queueTouch(TouchKind::Move, e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    queueTouch(TouchKind::Up, e.button.x, e.button.y);
                }
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                                      e.key.keysym.sym == SDLK_AC_BACK)) {
                    inputs_.push_back({true, TouchKind::Down, {}});
                }
                break;
            default: break;
        }
    }
}

// One event a frame, as the runner delivers them, so a recording replays exactly.
void Window::deliverOne() {
    if (inputs_.empty()) return;
    Input in = inputs_.front();
    inputs_.pop_front();
    long long frame = Clock::frame() + 1;
    if (in.isBack) {
        feedBack();
        recorder_.back(frame);
        return;
    }
    static const char* verbs[] = {"down", "move", "up", "cancel"};
    feedTouch(in.kind, in.at);
    recorder_.touch(frame, verbs[static_cast<int>(in.kind)], in.at);
}

void Window::pace() {
    const Uint64 perSecond = SDL_GetPerformanceFrequency();
    Uint64 due = pacer_.next(SDL_GetPerformanceCounter());
    // Sleep to within a millisecond of the frame, then wait out the rest.
    for (;;) {
        Uint64 now = SDL_GetPerformanceCounter();
        if (now >= due) break;
        Uint64 ms = (due - now) * 1000 / perSecond;
        if (ms > 1) {
            SDL_Delay(static_cast<Uint32>(ms - 1));
        } else {
            SDL_Delay(0);
        }
    }
}

// The game's frame and what the window does after it; its wall time goes to the
// frame-time log when that is on.
void Window::step() {
    Director& d = Director::instance();
    Uint64 start = SDL_GetPerformanceCounter();
    d.stepFrame();
    // What a frame traced is in the file by the next: a window killed or watched from
    // outside loses nothing of its session.
    std::fflush(nullptr);
    links_.reap();
    if (frameTimes_.isOn()) {
        double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                    static_cast<double>(SDL_GetPerformanceFrequency());
        Scene* scene = d.runningScene();
        frameTimes_.add(Clock::frame(), ms, scene ? scene->label() : std::string(), d.inTransition());
    }
}

int Window::run() {
    Director& d = Director::instance();
    pacer_ = FramePacer(SDL_GetPerformanceFrequency(),
                        static_cast<uint64_t>(std::max(1L, std::lround(1.0 / d.frameInterval()))));
    while (!d.hasEnded()) {
        pollEvents();
        if (d.hasEnded()) break;
        if (minimised_ || d.isPaused()) {
            SDL_Delay(50);
            continue;
        }
        deliverOne();
        step();
        pace();
    }
    // A photo still being encoded is finished before the window goes.
    ScreenCapture::instance().finishEncoding();
    recorder_.finish(Clock::frame());
    frameTimes_.close();
    return d.exitStatus();
}

// One of the script's frames: the window's own presses are dropped (the back key and
// closing the window still work), and a minimised window waits as in play.
void Window::scriptFrame() {
    Director& d = Director::instance();
    for (;;) {
        pollEvents();
        inputs_.clear();
        if (d.hasEnded()) return;
        if (!minimised_ && !d.isPaused()) break;
        SDL_Delay(50);
    }
    step();
    pace();
}

int Window::play(runner::Script script) {
    Director& d = Director::instance();
    pacer_ = FramePacer(SDL_GetPerformanceFrequency(),
                        static_cast<uint64_t>(std::max(1L, std::lround(1.0 / d.frameInterval()))));
    std::string captureDir = options_.captureDir.empty() ? FileSystem::instance().writableDir() : options_.captureDir;
    runner::Runner runner(std::move(script), {captureDir, [this] { scriptFrame(); }});
    std::string error;
    runner::RunEnd end = runner.run(&error);
    ScreenCapture::instance().finishEncoding();
    recorder_.finish(Clock::frame());
    frameTimes_.close();
    if (end == runner::RunEnd::Error) {
        std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
        return 2;
    }
    return end == runner::RunEnd::GameEnded ? d.exitStatus() : 0;
}

}  // namespace

int runDesktop(const Options& options, const std::string& exeDir) {
    // A script or the autoplay plays in the window too, in real time.
    bool scripted = options.autoplay || !options.scriptFile.empty();
    runner::Script script;
    std::string error;
    if (scripted && !readRunScript(options, script, error)) {
        std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
        return 2;
    }
    Boot boot(options, exeDir, false);
    if (!boot.configure(&error) || !boot.openTrace(&error)) {
        std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
        return 2;
    }
    // Without a sound device the mixer goes on silently by itself.
    Audio::instance().setBackend(std::make_unique<SdlMixerBackend>());
    int status = 0;
    {
        Window window(options, boot);
        if (!window.open(&error)) {
            std::fprintf(stderr, "runway-dreams: %s\n", error.c_str());
            return 1;
        }
        Size pixels = window.pixelSize();
        if (!boot.launch(pixels.width, pixels.height)) {
            std::fprintf(stderr, "runway-dreams: the game did not start\n");
            return 1;
        }
        status = scripted ? window.play(std::move(script)) : window.run();
        boot.shutdown();
    }
    Audio::instance().setBackend(std::make_unique<RecordingBackend>());
    SDL_Quit();
    return status;
}

}  // namespace loom::host
