// The design area stretched over windows of any shape, the window's 2:3 picture with its
// bars, and the desktop window showing it.

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/exact_fit.h"
#include "engine/render/render_service.h"
#include "support/render_fixture.h"

namespace loom::testing {
namespace {

// Checks two ways of mapping window coordinates to the 640 x 960 design area against worked
// numbers, then looks at a real window. ExactFit stretches the design over the entire window with
// a separate scale for each axis, while Letterbox centres a 2:3 picture and leaves bars. Window y
// runs down from the top and design y runs up from the bottom, so conversions in both directions
// flip y. The tables at the INSTANTIATE lines feed the parameterised tests, and near() compares
// the points. The last test draws through RenderService into a hidden SDL window and reads its
// pixels back.
struct FitCase {
    Size window;
    Vec2 scale;
};

class ExactFitMapping : public ::testing::TestWithParam<FitCase> {};

::testing::AssertionResult near(Vec2 a, Vec2 b) {
    // The tolerance is absolute, a thousandth of a unit per axis, since points at 0 leave no size
    // for a relative one.
    if (std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

TEST_P(ExactFitMapping, CornersMeetCornersAndPointsGoThereAndBack) {
    ExactFit fit{GetParam().window};
    Vec2 s = fit.scale();
    // The axes scale on their own: a 1080 x 1920 window gives 1080 / 640 = 1.6875 across and 1920
    // / 960 = 2 up.
    EXPECT_FLOAT_EQ(s.x, GetParam().scale.x);
    EXPECT_FLOAT_EQ(s.y, GetParam().scale.y);

    float w = GetParam().window.width;
    float h = GetParam().window.height;
    // Window top-left is design top-left: no borders anywhere.
    EXPECT_TRUE(near(fit.toDesign({0, 0}), {0, 960}));
    EXPECT_TRUE(near(fit.toDesign({w, h}), {640, 0}));
    EXPECT_TRUE(near(fit.toWindow({0, 0}), {0, h}));
    EXPECT_TRUE(near(fit.toWindow({640, 960}), {w, 0}));
    EXPECT_TRUE(near(fit.toDesign({w / 2, h / 2}), {320, 480}));
    // The centre maps to itself even if y is not flipped; a quarter point shows the flip, as 960 -
    // 960 / 4 = 720 and not 240.
    EXPECT_TRUE(near(fit.toDesign({w / 4, h / 4}), {160, 720}));

    // The way back works only if toWindow keeps fractions: in the 1 x 1 window all four points
    // fall inside a single pixel.
    for (Vec2 p : {Vec2(150, 860), Vec2(1, 1), Vec2(639, 959), Vec2(320.5f, 12.25f)}) {
        EXPECT_TRUE(near(fit.toDesign(fit.toWindow(p)), p));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ExactFitMapping,
                         ::testing::Values(FitCase{{640, 960}, {1, 1}}, FitCase{{320, 480}, {0.5f, 0.5f}},
                                           FitCase{{1080, 1920}, {1.6875f, 2}}, FitCase{{1280, 960}, {2, 1}},
                                           FitCase{{480, 1440}, {0.75f, 1.5f}},
                                           FitCase{{1, 1}, {1 / 640.f, 1 / 960.f}}));

TEST(ExactFitMapping, AWindowOfNoSizeMapsToTheOriginWithoutDividingByZero) {
    // Both scales are 0 here, so an unguarded toDesign would divide by zero and return infinities
    // or NaN.
    ExactFit fit{{0, 0}};
    EXPECT_EQ(fit.toDesign({10, 10}), Vec2(0, 0));
    EXPECT_EQ(fit.toWindow({10, 10}), Vec2(0, 0));
}

struct BoxCase {
    int windowW, windowH;
    Letterbox picture;
};

class LetterboxFit : public ::testing::TestWithParam<BoxCase> {};

TEST_P(LetterboxFit, ThePictureIsTheLargestTwoByThreeThatFitsCentred) {
    const BoxCase& c = GetParam();
    Letterbox b = Letterbox::fit(c.windowW, c.windowH);
    EXPECT_EQ(b.x, c.picture.x);
    EXPECT_EQ(b.y, c.picture.y);
    EXPECT_EQ(b.width, c.picture.width);
    EXPECT_EQ(b.height, c.picture.height);
    // 2:3 within a pixel, and one side fills the window.
    EXPECT_NEAR(b.width * 3.0, b.height * 2.0, 3.0);
    // Width decides in windows narrower than 2:3, height in wider ones; in 320 x 1920 the width
    // fills and 320 * 3 / 2 = 480 is the height.
    EXPECT_TRUE(b.width == c.windowW || b.height == c.windowH);
}

// Sizes round to the nearest pixel and the offset rounds down: 1000 x 700 gives 700 * 2 / 3 =
// 466.7, so 467 wide, and (1000 - 467) / 2 = 266.5, so x = 266. An odd spare pixel therefore lands
// on the right, as with 401 x 600.
INSTANTIATE_TEST_SUITE_P(WindowShapes, LetterboxFit,
                         ::testing::Values(BoxCase{640, 960, {0, 0, 640, 960}}, BoxCase{1280, 960, {320, 0, 640, 960}},
                                           BoxCase{320, 1920, {0, 720, 320, 480}},
                                           BoxCase{1000, 700, {266, 0, 467, 700}},
                                           BoxCase{401, 600, {0, 0, 400, 600}}, BoxCase{1, 1, {0, 0, 1, 1}}));

TEST(LetterboxFit, TouchesMapThroughThePictureAndTheBarsReachNothing) {
    Letterbox b = Letterbox::fit(1280, 960);  // bars of 320 on each side
    Vec2 p;
    // A touch stands for the centre of its pixel: column 320 is the picture's first, giving x =
    // 0.5, and row 0 gives 960 - 0.5 = 959.5.
    ASSERT_TRUE(b.toDesign(320, 0, p));
    EXPECT_TRUE(near(p, {0.5f, 959.5f})) << "the picture's top-left pixel";
    ASSERT_TRUE(b.toDesign(959, 959, p));
    EXPECT_TRUE(near(p, {639.5f, 0.5f}));
    ASSERT_TRUE(b.toDesign(640, 480, p));
    EXPECT_TRUE(near(p, {320.5f, 479.5f}));
    // The picture's far edge is exclusive: column 959 is the last inside it, 960 = 320 + 640 is
    // already bar. Points outside the window count as misses too.
    for (auto [x, y] : {std::pair{0, 480}, {319, 10}, {960, 480}, {1279, 959}, {-1, 0}, {640, 960}}) {
        EXPECT_FALSE(b.toDesign(x, y, p)) << x << "," << y << " lies in a bar";
    }
    // A drag that leaves the picture keeps to its edge.
    EXPECT_TRUE(near(b.toDesignClamped(1200, 480), {639.5f, 479.5f}));
    // Both axes are clamped: (10, -50) becomes pixel (320, 0), then maps like a touch there.
    EXPECT_TRUE(near(b.toDesignClamped(10, -50), {0.5f, 959.5f}));

    Letterbox none = Letterbox::fit(0, 0);
    EXPECT_FALSE(none.toDesign(0, 0, p));
    // An empty picture has no edge pixel to clamp to, so the origin comes back.
    EXPECT_EQ(none.toDesignClamped(5, 5), Vec2(0, 0));
}

class WindowPresent : public RenderTest {};

TEST_F(WindowPresent, TheTargetKeepsItsShapeCentredWithBlackBars) {
    startOffscreenVideo();
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 320, 1920, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        std::shared_ptr<SdlRenderer> r = SdlRenderer::createForWindow(window);
        ASSERT_NE(r, nullptr);
        RenderService::instance().setRenderer(r);
        // Red over the design's left half of the top quarter, green over the bottom-right
        // point, white over everything under them.
        block(stage(), {0, 0, 640, 960}, {255, 255, 255, 255});
        block(stage(), {0, 720, 320, 240}, {255, 0, 0, 255});
        block(stage(), {600, 0, 40, 40}, {0, 255, 0, 255});
        ASSERT_TRUE(RenderService::instance().drawNow());

        std::vector<uint8_t> shown(320 * 1920 * 4);
        // SDL reads from the current render target, so the window itself has to be selected first.
        SDL_SetRenderTarget(r->sdlRenderer(), nullptr);
        ASSERT_EQ(SDL_RenderReadPixels(r->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, shown.data(), 320 * 4), 0);
        auto at = [&shown](int x, int y) {
            const uint8_t* p = &shown[(static_cast<size_t>(y) * 320 + x) * 4];
            return Color4{p[0], p[1], p[2], 255};
        };
        // The picture is 320 x 480 from y = 720; a design point is half a pixel.
        auto pixelOf = [](Vec2 design) { return std::pair{int(design.x / 2), 720 + int((960 - design.y) / 2)}; };
        // Worked through, the three points are pixels (50, 750), (315, 1195) and (200, 750).
        auto [rx, ry] = pixelOf({100, 900});
        auto [gx, gy] = pixelOf({630, 10});
        auto [wx, wy] = pixelOf({400, 900});
        EXPECT_TRUE(colorNear(at(rx, ry), {255, 0, 0, 255}));
        EXPECT_TRUE(colorNear(at(gx, gy), {0, 255, 0, 255}));
        EXPECT_TRUE(colorNear(at(wx, wy), {255, 255, 255, 255}));
        for (int y : {0, 700, 1210, 1919}) EXPECT_TRUE(colorNear(at(160, y), {0, 0, 0, 255})) << "bar at " << y;
        // Column 160 is design x = 320, the first one right of the red block, so white is expected
        // even in the top quarter.
        EXPECT_TRUE(colorNear(at(160, 722), {255, 255, 255, 255}));
        EXPECT_TRUE(colorNear(at(160, 1197), {255, 255, 255, 255}));
        // The service lets go here and r at the end of the scope, so neither still holds the
        // renderer when its window is destroyed.
        RenderService::instance().setRenderer(nullptr);
    }
    SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace loom::testing
