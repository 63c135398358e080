// The game in a real window under Xvfb: clicks through X, the game's own capture read
// back, and a recording of the session that replays headless to the same trace.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "host/run_game.h"

using namespace loom::testing;

extern char** environ;

namespace {

// A child process started without a shell; killed when this goes.
class Child {
public:
    Child(std::vector<std::string> argv, std::vector<std::string> env) {
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
        envStore.insert(envStore.end(), env.begin(), env.end());
        std::vector<char*> a, e;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : envStore) e.push_back(s.data());
        e.push_back(nullptr);
        if (posix_spawnp(&pid_, a[0], nullptr, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    }
    ~Child() { stop(SIGKILL); }
    bool started() const { return pid_ > 0; }
    // Sends `sig` and waits; returns the exit status (128 + signal when killed).
    int stop(int sig) {
        if (pid_ <= 0) return -1;
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
};

bool waitFor(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Runs xdotool on `display`; returns what it printed.
std::string xdo(const std::string& display, std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    args.insert(args.begin(), "xdotool");
    std::vector<std::string> envStore{"DISPLAY=" + display, "PATH=/usr/bin:/bin"};
    std::vector<char*> a, e;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envStore) e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdotool", &fa, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    return text;
}

// The trace without the lines that describe the machine rather than the game.
std::string gameEvents(const std::string& trace) {
    std::istringstream in(trace);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.find("\"ev\":\"log\"") != std::string::npos || line.find("\"ev\":\"end\"") != std::string::npos) continue;
        out += line + "\n";
    }
    return out;
}

bool haveXvfb() { return access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0; }

}  // namespace

TEST(Window, ClicksReachTheGameAndARecordingReplaysHeadlessToTheSameTrace) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    std::string dir = scratchDir("window");
    std::string display = ":" + std::to_string(70 + getpid() % 200);
    Child xvfb({"Xvfb", display, "-screen", "0", "800x1100x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(xvfb.started());
    std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }, 10)) << "Xvfb did not start";

    Child game({LOOM_GAME_BINARY, "--demo", "--seed", "5", "--host-delay", "1", "--data-dir", dir + "/win",
                "--record", dir + "/rec.script", "--trace", dir + "/window.jsonl"},
               {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(game.started());
    std::string id;
    ASSERT_TRUE(waitFor([&] {
        id = xdo(display, {"search", "--name", "Runway Dreams Atelier"});
        return !id.empty();
    }, 15)) << "no window";
    id = id.substr(0, id.find('\n'));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));

    // The window is 640 x 960 here: design points map one to one, y flipped.
    auto click = [&](int x, int y) {
        xdo(display, {"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        xdo(display, {"mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        xdo(display, {"mouseup", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    click(320, 960 - 120);  // the demo's button
    click(200, 300);
    // The demo takes a picture on the back key. The key goes through XTEST to the window
    // under the pointer (there is no window manager to give focus); a busy machine may
    // drop the first press, so press again until the picture is there.
    bool captured = false;
    for (int press = 0; press < 3 && !captured; ++press) {
        xdo(display, {"mousemove", "--window", id, "320", "480"});
        xdo(display, {"key", "Escape"});
        captured = waitFor([&] { return std::filesystem::exists(dir + "/win/demo_capture.png"); }, 5);
    }
    ASSERT_TRUE(captured);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(game.stop(SIGTERM), 0);

    // The capture shows the demo: its pink button where it stands.
    SDL_Surface* shot = IMG_Load((dir + "/win/demo_capture.png").c_str());
    ASSERT_NE(shot, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 640);
    EXPECT_EQ(rgba->h, 960);
    const auto* px = static_cast<const uint8_t*>(rgba->pixels) + (960 - 120) * rgba->pitch + 250 * 4;
    EXPECT_GT(px[0], 200);  // #ff8fb1
    EXPECT_LT(px[1], 180);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);

    std::string window = readFile(dir + "/window.jsonl");
    auto touches = traceEvents(window, "touch");
    ASSERT_GE(touches.size(), 4u);
    EXPECT_FALSE(traceEvents(window, "sound").empty());

    GameRun replay = runGame({"--headless", "--demo", "--seed", "5", "--host-delay", "1", "--data-dir",
                              dir + "/replay", "--script", dir + "/rec.script", "--trace", dir + "/replay.jsonl"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(gameEvents(readFile(dir + "/replay.jsonl")), gameEvents(window));
    std::filesystem::remove_all(dir);
}

// Resized to a landscape and to a tall shape, the picture keeps 2:3 centred between
// bars: a click at the demo button's drawn centre presses it, a click in a bar reaches
// nothing at all.
TEST(Window, AResizedWindowKeepsThePicturesShapeAndClicksInTheBarsReachNothing) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    std::string dir = scratchDir("window-resize");
    std::string display = ":" + std::to_string(270 + getpid() % 200);
    Child xvfb({"Xvfb", display, "-screen", "0", "1200x1100x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(xvfb.started());
    std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }, 10)) << "Xvfb did not start";

    Child game({LOOM_GAME_BINARY, "--demo", "--seed", "5", "--data-dir", dir + "/win", "--trace", dir + "/window.jsonl"},
               {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(game.started());
    std::string id;
    ASSERT_TRUE(waitFor([&] {
        id = xdo(display, {"search", "--name", "Runway Dreams Atelier"});
        return !id.empty();
    }, 15)) << "no window";
    id = id.substr(0, id.find('\n'));
    // It opens within the desktop: at most 90% of its height.
    std::string geometry = xdo(display, {"getwindowgeometry", id});
    auto at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    int openedW = std::stoi(geometry.substr(at + 10));
    int openedH = std::stoi(geometry.substr(geometry.find('x', at + 10) + 1));
    EXPECT_LE(openedH, 1100 * 9 / 10);
    EXPECT_NEAR(openedW * 3, openedH * 2, 3);

    auto click = [&](int x, int y) {
        xdo(display, {"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        xdo(display, {"mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        xdo(display, {"mouseup", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    struct Shape {
        int w, h;
        int buttonX, buttonY;  // the button's drawn centre, design (320, 120)
        int barX, barY;
    };
    // 900 x 600: a 400 x 600 picture from x = 250; 400 x 1000: 400 x 600 from y = 200.
    for (Shape s : {Shape{900, 600, 450, 525, 100, 300}, Shape{400, 1000, 200, 725, 200, 100}}) {
        xdo(display, {"windowsize", id, std::to_string(s.w), std::to_string(s.h)});
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        click(s.barX, s.barY);
        click(s.buttonX, s.buttonY);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(game.stop(SIGTERM), 0);

    // Only the two button presses reached the game, each on the button.
    std::string trace = readFile(dir + "/window.jsonl");
    std::vector<std::string> downs;
    for (const std::string& t : traceEvents(trace, "touch")) {
        if (t.find("\"phase\":\"down\"") != std::string::npos) downs.push_back(t);
    }
    ASSERT_EQ(downs.size(), 2u) << trace;
    for (const std::string& d : downs) {
        double x = std::stod(d.substr(d.find("\"x\":") + 4));
        double y = std::stod(d.substr(d.find("\"y\":") + 4));
        EXPECT_NEAR(x, 320, 3) << d;
        EXPECT_NEAR(y, 120, 3) << d;
    }
    auto sounds = traceEvents(trace, "sound");
    EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(),
                            [](const std::string& l) { return l.find("demo_tap") != std::string::npos; }),
              2);
    std::filesystem::remove_all(dir);
}

// A script plays in the window as it does headless, to the same trace, and with
// RUNWAY_FRAME_TIMES each frame's wall time and scene is written down, one line a frame.
TEST(Window, AScriptPlaysInTheWindowToTheHeadlessTraceAndItsFrameTimesAreLogged) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    std::string dir = scratchDir("window-script");
    std::string display = ":" + std::to_string(470 + getpid() % 200);
    Child xvfb({"Xvfb", display, "-screen", "0", "800x1100x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(xvfb.started());
    std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(socket); }, 10)) << "Xvfb did not start";

    writeFile(dir + "/play.script", "wait 0.5\ntap 320 120\nwait 1\nlog done\n");
    std::vector<std::string> common{"--demo", "--seed", "3", "--host-delay", "1", "--script", dir + "/play.script"};
    std::vector<std::string> windowArgs = common;
    windowArgs.insert(windowArgs.end(), {"--data-dir", dir + "/win", "--trace", dir + "/window.jsonl"});
    GameRun window = runGame(windowArgs, {},
                             {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0",
                              "RUNWAY_FRAME_TIMES=" + dir + "/frames.txt"});
    ASSERT_EQ(window.status, 0) << window.err;
    std::vector<std::string> headlessArgs = common;
    headlessArgs.insert(headlessArgs.end(),
                        {"--headless", "--data-dir", dir + "/head", "--trace", dir + "/headless.jsonl"});
    GameRun headless = runGame(headlessArgs);
    ASSERT_EQ(headless.status, 0) << headless.err;

    std::string trace = readFile(dir + "/window.jsonl");
    EXPECT_EQ(traceEvents(trace, "touch").size(), 2u);
    EXPECT_EQ(traceEvents(trace, "note").size(), 1u);
    EXPECT_EQ(gameEvents(trace), gameEvents(readFile(dir + "/headless.jsonl")));

    // A header, then frames 1, 2, 3... each with a time and the running scene.
    std::istringstream frames(readFile(dir + "/frames.txt"));
    std::string line;
    ASSERT_TRUE(std::getline(frames, line));
    EXPECT_EQ(line, "# frame ms scene fading");
    long long expected = 0, last = 0;
    while (std::getline(frames, line)) {
        std::istringstream fields(line);
        long long frame = 0;
        double ms = -1;
        std::string scene;
        int fading = -1;
        ASSERT_TRUE(fields >> frame >> ms >> scene >> fading) << line;
        if (expected == 0) expected = frame;
        EXPECT_EQ(frame, expected++) << line;
        EXPECT_GE(ms, 0.0);
        EXPECT_NE(scene, "-");
        EXPECT_TRUE(fading == 0 || fading == 1);
        last = frame;
    }
    // 0.5 s, a tap's two frames and 1 s at 30 frames a second.
    EXPECT_GE(last, 47);
    std::filesystem::remove_all(dir);
}
