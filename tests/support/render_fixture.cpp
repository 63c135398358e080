/*
 * Lets tests draw with a real renderer without a display and check single pixels. SetUp starts the
 * offscreen video, makes a temporary directory and uses it as the asset root. A test then calls
 * useRenderer() before it draws; drawFrame() renders and copies the pixels into a buffer, and
 * pixel() looks colours up in that copy, so it shows the last read-back and not later changes.
 * TearDown detaches the renderer from the service before releasing it.
 */
#include "support/render_fixture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/diagnostics.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"
#include "engine/render/render_service.h"
#include "engine/render/screen_capture.h"

namespace loom::testing {

void startOffscreenVideo() {
    // The static initialiser runs once per process, so later calls only repeat the check of its
    // stored result, failure included.
    static bool started = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        // One GL window for the whole run keeps Mesa loaded between tests: faster, and
        // its allocations keep their module names for the leak checker.
        SDL_CreateWindow("keep-gl", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        return true;
    }();
    ASSERT_TRUE(started) << SDL_GetError();
}

Texture* paintedTexture(int width, int height, const std::function<Color4(int x, int row)>& pixel) {
    // The cast comes before the multiplication, so the byte count is worked out in size_t and not
    // in int.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            Color4 c = pixel(x, row);
            // Rows are stored from the top, four bytes a pixel: in a texture 10 wide, pixel (3, 2)
            // starts at byte (2 * 10 + 3) * 4 = 92.
            uint8_t* p = &rgba[(static_cast<size_t>(row) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    return autoreleased(new Texture(width, height, std::move(rgba), "painted"));
}

Texture* solidTexture(int width, int height, Color4 color) {
    return paintedTexture(width, height, [color](int, int) { return color; });
}

void writeSolidPng(const std::string& path, int width, int height, Color4 color) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, color.r, color.g, color.b, color.a));
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

void RenderTest::SetUp() {
    EngineTest::SetUp();
    startOffscreenVideo();
    char pattern[] = "/tmp/loom-render-XXXXXX";
    // mkdtemp replaces the X characters in place, which is why the pattern is a writable array and
    // is copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    FileSystem& fs = FileSystem::instance();
    savedRoot_ = fs.assetRoot();
    savedPaths_ = fs.searchPaths();
    fs.setAssetRoot(dir_);
    fs.clearSearchPaths();
    fs.setWritableDir(dir_ + "/data");
    TextureCache::instance().removeAll();
    Diagnostics::clear();
    trace.clear();
    Trace::setSink([this](const std::string& line) { trace.push_back(line); });
}

void RenderTest::TearDown() {
    Trace::setSink(nullptr);
    ScreenCapture::instance().cancelAll();
    // The service lets go of the renderer first; the fixture's own reference lasts until the stage
    // and the texture cache have been cleared.
    RenderService::instance().setRenderer(nullptr);
    RenderService::instance().setDrawEveryFrame(true);
    EngineTest::TearDown();
    TextureCache::instance().removeAll();
    renderer_.reset();
    FileSystem& fs = FileSystem::instance();
    fs.setAssetRoot(savedRoot_);
    fs.clearSearchPaths();
    for (const std::string& p : savedPaths_) fs.addSearchPath(p);
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

SdlRenderer& RenderTest::useRenderer(SdlRenderer::Kind kind) {
    renderer_ = SdlRenderer::createHeadless(kind);
    // An ASSERT macro returns void from the function it stands in, so a function that returns a
    // reference has to throw instead.
    if (!renderer_) throw std::runtime_error("no renderer could be made");
    RenderService::instance().setRenderer(renderer_);
    return *renderer_;
}

Sprite* RenderTest::block(Node* parent, Rect where, Color4 color) {
    // The texture size drops fractions: a block 10.7 points wide gets a texture 10 pixels wide.
    auto* s = Sprite::createWithTexture(solidTexture(static_cast<int>(where.size.width),
                                                     static_cast<int>(where.size.height), color));
    s->setAnchor({0, 0});
    s->setPosition(where.origin);
    parent->addChild(s);
    return s;
}

void RenderTest::drawFrame() {
    ASSERT_TRUE(RenderService::instance().drawNow());
    readBack();
}

void RenderTest::readBack() { ASSERT_TRUE(renderer_->readPixels(frame_)); }

Color4 RenderTest::pixel(float x, float y) const {
    int w = renderer_->width();
    int h = renderer_->height();
    int px = static_cast<int>(x);
    // Design points count upwards and stored rows downwards. In a frame 100 high, y = 0.5 gives
    // row 99 and y = 99.5 gives row 0.
    int row = h - 1 - static_cast<int>(y);
    // Outside the frame, or before any read-back, the answer is transparent black, which a test
    // cannot tell from a pixel drawn that way.
    if (frame_.empty() || px < 0 || px >= w || row < 0 || row >= h) return {0, 0, 0, 0};
    const uint8_t* p = &frame_[(static_cast<size_t>(row) * w + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult colorNear(Color4 actual, Color4 expected, int slack) {
    // The channels are widened to int, so the difference cannot wrap. With slack 3, 100 against
    // 103 passes and 100 against 104 does not.
    auto off = [slack](int a, int b) { return std::abs(a - b) > slack; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
        off(actual.a, expected.a)) {
        return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << ","
                                             << int(actual.b) << "," << int(actual.a) << ") wanted ("
                                             << int(expected.r) << "," << int(expected.g) << "," << int(expected.b)
                                             << "," << int(expected.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace loom::testing
