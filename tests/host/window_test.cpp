// The game in a real window under Xvfb: clicks through X, the window's pixels read back
// from the X server, the game's own capture, and a recording of the session that
// replays headless to the same trace. Every wait is for something the window or its
// trace shows, so a busy machine only makes the tests slower.
//
// With LOOM_WINDOW_SHOTS=DIR the pictures the checks look at are also saved there.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/run_game.h"
#include "host/xvfb.h"

using namespace loom::testing;

namespace {

constexpr const char* kTitle = "Runway Dreams Atelier";

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.w << "x" << r.h << " at (" << r.x << ", " << r.y << ")";
}

// Where the picture is: the bounding box of every pixel that is not pure black. Everything
// outside it is black by construction, so a box of the picture's size means black bars.
Rect litArea(const Shot& s) {
    int left = s.width, right = -1, top = s.height, bottom = -1;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            if (s.at(x, y).black()) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

void saveShot(const Shot& shot, const std::string& name) {
    const char* dir = std::getenv("LOOM_WINDOW_SHOTS");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot.savePng(std::string(dir) + "/" + name)) << name;
}

// The game's window once it is mapped and shows a drawn frame; 0 when the game ended
// first or nothing came within `seconds`.
unsigned long waitForWindow(Xvfb& x, Child& game, double seconds = 60) {
    unsigned long id = 0;
    waitUntil([&] {
        if (!game.running()) return true;
        id = x.findWindow(kTitle);
        return id != 0 && litArea(x.grab(id)).w > 0;
    }, seconds);
    return game.running() ? id : 0;
}

// The window's contents once it is `w` x `h` and the picture has been drawn at `expected`.
Shot waitForPicture(Xvfb& x, unsigned long id, int w, int h, Rect expected, double seconds = 30) {
    Shot shot;
    bool drawn = waitUntil([&] {
        shot = x.grab(id);
        return shot.width == w && shot.height == h && litArea(shot) == expected;
    }, seconds);
    EXPECT_TRUE(drawn) << "a " << w << "x" << h << " window shows " << shot.width << "x" << shot.height
                       << ", its picture " << litArea(shot) << ", not " << expected;
    return shot;
}

// How many times `text` stands in the file.
int count(const std::string& path, const std::string& text) {
    std::string all = readFile(path);
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}

bool traceHas(const std::string& path, const std::string& text) {
    return readFile(path).find(text) != std::string::npos;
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

std::vector<std::string> gameEnv(const Xvfb& x) {
    return {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
}

bool near(Shot::Rgb c, Shot::Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
           std::abs(c.b - want.b) <= tolerance;
}

// The colours of rows [from, to) in one column, for a failure's message.
std::string describeColumn(const Shot& s, int x, int from, int to) {
    std::ostringstream out;
    for (int y = std::max(0, from); y < std::min(to, s.height); ++y) {
        Shot::Rgb c = s.at(x, y);
        out << " " << y << ":(" << c.r << "," << c.g << "," << c.b << ")";
    }
    return out.str();
}

}  // namespace

TEST(Window, ClicksReachTheGameAndARecordingReplaysHeadlessToTheSameTrace) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    ScratchDir dir("window");
    Xvfb x(800, 1100);
    ASSERT_TRUE(x.ok()) << x.error();

    Child game({LOOM_GAME_BINARY, "--demo", "--seed", "5", "--host-delay", "1", "--data-dir", dir / "win", "--record",
                dir / "rec.script", "--trace", dir / "window.jsonl"},
               gameEnv(x));
    ASSERT_TRUE(game.started());
    unsigned long id = waitForWindow(x, game);
    ASSERT_NE(id, 0u) << "no window";

    // The window is 640 x 960 here: design points map one to one, y flipped.
    x.click(id, 320, 960 - 120);  // the demo's button
    x.click(id, 200, 300);
    // The demo takes a picture on the back key. Without a window manager the key goes to
    // the window that has the focus, so it is given it first.
    bool captured = false;
    for (int press = 0; press < 3 && !captured; ++press) {
        x.xdotool({"mousemove", "--window", std::to_string(id), "320", "480", "windowfocus", "--sync",
                   std::to_string(id), "key", "Escape"});
        captured = waitUntil([&] { return traceHas(dir / "window.jsonl", "demo capture written"); }, 20);
    }
    ASSERT_TRUE(captured);
    EXPECT_EQ(game.stop(SIGTERM), 0);

    // The capture shows the demo: its pink button where it stands.
    SDL_Surface* shot = IMG_Load((dir / "win/demo_capture.png").c_str());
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

    std::string window = readFile(dir / "window.jsonl");
    auto touches = traceEvents(window, "touch");
    ASSERT_GE(touches.size(), 4u);
    EXPECT_FALSE(traceEvents(window, "sound").empty());

    GameRun replay = runGame({"--headless", "--demo", "--seed", "5", "--host-delay", "1", "--data-dir",
                              dir / "replay", "--script", dir / "rec.script", "--trace", dir / "replay.jsonl"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(gameEvents(readFile(dir / "replay.jsonl")), gameEvents(window));
}

// Resized to a landscape and to a tall shape, the picture keeps 2:3 centred between
// black bars: a click at the demo button's drawn centre presses it, a click in a bar
// reaches nothing at all.
TEST(Window, AResizedWindowKeepsThePicturesShapeAndClicksInTheBarsReachNothing) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    ScratchDir dir("window-resize");
    Xvfb x(1200, 1100);
    ASSERT_TRUE(x.ok()) << x.error();

    std::string trace = dir / "window.jsonl";
    Child game({LOOM_GAME_BINARY, "--demo", "--seed", "5", "--data-dir", dir / "win", "--trace", trace}, gameEnv(x));
    ASSERT_TRUE(game.started());
    unsigned long id = waitForWindow(x, game);
    ASSERT_NE(id, 0u) << "no window";
    // It opens within the desktop (at most 90% of its height) in the game's shape.
    int openedW = 0, openedH = 0;
    ASSERT_TRUE(x.size(id, openedW, openedH));
    EXPECT_LE(openedH, 1100 * 9 / 10);
    EXPECT_NEAR(openedW * 3, openedH * 2, 3);

    struct Shape {
        int w, h;
        Rect picture;
        int buttonX, buttonY;  // the button's drawn centre, design (320, 120)
        int barX, barY;
    };
    // 900 x 600: a 400 x 600 picture from x = 250; 400 x 1000: 400 x 600 from y = 200.
    const Shape shapes[] = {
        {900, 600, {250, 0, 400, 600}, 450, 525, 100, 300},
        {400, 1000, {0, 200, 400, 600}, 200, 725, 200, 100},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        x.resize(id, s.w, s.h);
        Shot shot = waitForPicture(x, id, s.w, s.h, s.picture);
        Rect lit = litArea(shot);
        EXPECT_LE(std::abs(lit.w * 3 - lit.h * 2), 3) << "2:3 within a pixel: " << lit;
        EXPECT_LE(std::abs((s.w - lit.x - lit.w) - lit.x), 1) << "centred across: " << lit;
        EXPECT_LE(std::abs((s.h - lit.y - lit.h) - lit.y), 1) << "centred down: " << lit;
        saveShot(shot, "resize-" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
        x.click(id, s.barX, s.barY);
        x.click(id, s.buttonX, s.buttonY);
    }
    // Each button press sounds; the clicks in the bars came before the last of them.
    auto taps = [&] {
        auto sounds = traceEvents(readFile(trace), "sound");
        return std::count_if(sounds.begin(), sounds.end(),
                             [](const std::string& l) { return l.find("demo_tap") != std::string::npos; });
    };
    EXPECT_TRUE(waitUntil([&] { return taps() >= 2; }, 30));
    EXPECT_EQ(game.stop(SIGTERM), 0);

    // Only the two button presses reached the game, each on the button.
    std::string events = readFile(trace);
    std::vector<std::string> downs;
    for (const std::string& t : traceEvents(events, "touch")) {
        if (t.find("\"phase\":\"down\"") != std::string::npos) downs.push_back(t);
    }
    ASSERT_EQ(downs.size(), 2u) << events;
    for (const std::string& d : downs) {
        double dx = std::stod(d.substr(d.find("\"x\":") + 4));
        double dy = std::stod(d.substr(d.find("\"y\":") + 4));
        EXPECT_NEAR(dx, 320, 3) << d;
        EXPECT_NEAR(dy, 120, 3) << d;
    }
    EXPECT_EQ(taps(), 2);
}

// The banner stand-in over the level map fills exactly the strip the scene frees at
// every size: 80 design points of yellow at the picture's top, and right under it the
// map's own top edge (no black gap, no edge hidden). Before, "more" on the main menu
// shows its "would open" note.
TEST(Window, TheBannerFillsTheStripTheMapFreesAtEverySizeAndALinkShowsItsNote) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    ScratchDir dir("window-banner");
    Xvfb x(1400, 1200);
    ASSERT_TRUE(x.ok()) << x.error();

    std::string trace = dir / "window.jsonl";
    Child game({LOOM_GAME_BINARY, "--start", "MainMenu", "--seed", "5", "--host-delay", "0.3", "--data-dir",
                dir / "win", "--trace", trace},
               gameEnv(x));
    ASSERT_TRUE(game.started());
    unsigned long id = waitForWindow(x, game);
    ASSERT_NE(id, 0u) << "no window";
    int w = 0, h = 0;
    ASSERT_TRUE(x.size(id, w, h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 960);
    ASSERT_TRUE(waitUntil([&] { return traceHas(trace, R"("name":"MainMenu","phase":"ready")"); }, 60));

    // "more" at design (560, 160): its link cannot open here, the note says what would.
    Shot note;
    bool noted = waitUntil([&] {
        x.click(id, 560, 800);
        return waitUntil([&] {
            note = x.grab(id);
            return traceHas(trace, "\"ev\":\"open-url\"") && !note.empty() && near(note.at(4, 930), {20, 20, 20}, 40);
        }, 3);
    }, 40);
    ASSERT_TRUE(noted) << "no note after the more button";
    saveShot(note, "note-would-open.png");
    int white = 0;
    for (int yy = 880; yy < 960; ++yy) {
        for (int xx = 0; xx < 640; ++xx) white += near(note.at(xx, yy), {255, 255, 255}, 20);
    }
    EXPECT_GT(white, 200) << "the note's text is drawn in white";
    EXPECT_TRUE(waitUntil([&] { return !near(x.grab(id).at(4, 930), {20, 20, 20}, 40); }, 10)) << "the note stays";

    // The play button at design (320, 160), pressed until the map comes. The map shows
    // the banner from its second visit on (the first only learns the banner's height),
    // so home (60, 50) and play again.
    auto toMap = [&](int visit) {
        return waitUntil([&] {
            x.click(id, 320, 800);
            return waitUntil([&] { return count(trace, R"("name":"GamePlaySceneSelection","phase":"ready")") >= visit; }, 3);
        }, 60);
    };
    ASSERT_TRUE(toMap(1));
    ASSERT_TRUE(waitUntil([&] { return traceHas(trace, "scale of scene 0.916667"); }, 30));
    ASSERT_TRUE(waitUntil([&] {
        x.click(id, 60, 910);
        return waitUntil([&] { return count(trace, R"("name":"MainMenu","phase":"ready")") >= 2; }, 3);
    }, 60));
    ASSERT_TRUE(toMap(2));
    // The huts pop in after the fade: level 10's blue hut in the upper left.
    EXPECT_TRUE(waitUntil([&] {
        Shot::Rgb c = x.grab(id).at(120, 180);
        return c.b > c.r + 40 && c.b > c.g + 40;
    }, 30)) << "no hut on the map";

    const Shot::Rgb yellow{245, 200, 40};
    struct Size {
        int w, h;
        Rect picture;
        int banner;  // 80 design points in this picture's pixels
    };
    const Size sizes[] = {
        {640, 960, {0, 0, 640, 960}, 80},
        {320, 480, {0, 0, 320, 480}, 40},
        {1000, 1020, {160, 0, 680, 1020}, 85},
    };
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        x.resize(id, s.w, s.h);
        Shot shot = waitForPicture(x, id, s.w, s.h, s.picture);
        // The picture settles once the banner is drawn at its new height.
        int left = s.picture.x + 1;
        auto bannerRows = [&](const Shot& sh) {
            int rows = 0;
            while (rows < sh.height && near(sh.at(left, rows), yellow, 2)) ++rows;
            return rows;
        };
        waitUntil([&] {
            shot = x.grab(id);
            return shot.width == s.w && bannerRows(shot) == s.banner;
        }, 10);
        saveShot(shot, "banner-map-" + std::to_string(s.w) + "x" + std::to_string(s.h) + ".png");
        ASSERT_EQ(shot.width, s.w);
        EXPECT_NEAR(bannerRows(shot), s.banner, 1);
        // Right under the banner the map's own top edge, the colour of its bottom edge
        // (its field inside is lighter): along most of the row, where no cloud passes.
        int under = bannerRows(shot);
        int column = s.picture.x + s.picture.w / 2;
        Shot::Rgb edge = shot.at(column, s.picture.h - 1);
        int edgeColumns = 0, gapColumns = 0;
        for (int xx = s.picture.x + 2; xx < s.picture.x + s.picture.w - 2; ++xx) {
            edgeColumns += near(shot.at(xx, under), edge, 12) || near(shot.at(xx, under + 1), edge, 12);
            gapColumns += shot.at(xx, under).black();
        }
        EXPECT_EQ(gapColumns, 0) << "a gap under the banner";
        EXPECT_GT(edgeColumns, (s.picture.w - 4) / 2)
            << "the map's top edge is hidden under the banner: " << describeColumn(shot, column, under - 1, under + 4)
            << ", its bottom edge " << describeColumn(shot, column, s.picture.h - 3, s.picture.h);
    }
    EXPECT_EQ(game.stop(SIGTERM), 0);
}

// A level asks for an interstitial as it is built: the placeholder covers the window
// with light text on its dark field until the host closes it.
TEST(Window, TheInterstitialPlaceholderReadsLightOnDark) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    ScratchDir dir("window-interstitial");
    Xvfb x(1000, 1100);
    ASSERT_TRUE(x.ok()) << x.error();

    std::string trace = dir / "window.jsonl";
    Child game({LOOM_GAME_BINARY, "--start", "GamePlaySceneWakeUp", "--seed", "5", "--host-delay", "4", "--data-dir",
                dir / "win", "--trace", trace},
               gameEnv(x));
    ASSERT_TRUE(game.started());
    unsigned long id = waitForWindow(x, game);
    ASSERT_NE(id, 0u) << "no window";
    // Wider than the picture: the placeholder covers the bars too, where the level and
    // its loading screen draw nothing.
    x.resize(id, 800, 960);
    waitForPicture(x, id, 800, 960, {80, 0, 640, 960});
    // The dark field: black at 235 of 255 covered by (30, 30, 60).
    auto covered = [](const Shot& s) {
        return !s.empty() && near(s.at(3, 3), {28, 28, 55}, 3) && near(s.at(s.width - 3, s.height - 3), {28, 28, 55}, 3);
    };
    Shot shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = x.grab(id);
        return covered(shot);
    }, 60)) << "no interstitial";
    saveShot(shot, "interstitial.png");
    // The text: bright pixels in the two lines at 40% of the way down.
    int bright = 0;
    for (int yy = shot.height * 2 / 5; yy < shot.height * 2 / 5 + shot.height / 10 + shot.height / 14; ++yy) {
        for (int xx = 0; xx < shot.width; ++xx) {
            Shot::Rgb c = shot.at(xx, yy);
            bright += c.r > 190 && c.g > 190 && c.b > 220;
        }
    }
    EXPECT_GT(bright, 1500) << "the text reads light on the dark field";
    EXPECT_TRUE(waitUntil([&] { return !covered(x.grab(id)); }, 30)) << "it does not close";
    EXPECT_EQ(game.stop(SIGTERM), 0);
}

// A script plays in the window as it does headless, to the same trace, and with
// RUNWAY_FRAME_TIMES each frame's wall time and scene is written down, one line a frame.
TEST(Window, AScriptPlaysInTheWindowToTheHeadlessTraceAndItsFrameTimesAreLogged) {
    if (!haveXvfb()) GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup";
    ScratchDir dir("window-script");
    Xvfb x(800, 1100);
    ASSERT_TRUE(x.ok()) << x.error();

    writeFile(dir / "play.script", "wait 0.5\ntap 320 120\nwait 1\nlog done\n");
    std::vector<std::string> common{"--demo", "--seed", "3", "--host-delay", "1", "--script", dir / "play.script"};
    std::vector<std::string> windowArgs = common;
    windowArgs.insert(windowArgs.end(), {"--data-dir", dir / "win", "--trace", dir / "window.jsonl"});
    std::vector<std::string> env = gameEnv(x);
    env.push_back("RUNWAY_FRAME_TIMES=" + (dir / "frames.txt"));
    GameRun window = runGame(windowArgs, {}, env);
    ASSERT_EQ(window.status, 0) << window.err;
    std::vector<std::string> headlessArgs = common;
    headlessArgs.insert(headlessArgs.end(),
                        {"--headless", "--data-dir", dir / "head", "--trace", dir / "headless.jsonl"});
    GameRun headless = runGame(headlessArgs);
    ASSERT_EQ(headless.status, 0) << headless.err;

    std::string trace = readFile(dir / "window.jsonl");
    EXPECT_EQ(traceEvents(trace, "touch").size(), 2u);
    EXPECT_EQ(traceEvents(trace, "note").size(), 1u);
    EXPECT_EQ(gameEvents(trace), gameEvents(readFile(dir / "headless.jsonl")));

    // A header, then frames 1, 2, 3... each with a time and the running scene.
    std::istringstream frames(readFile(dir / "frames.txt"));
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
}
