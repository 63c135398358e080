// The design area stretched over windows of any shape, and the desktop window showing it.

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/exact_fit.h"
#include "engine/render/render_service.h"
#include "support/render_fixture.h"

namespace loom::testing {
namespace {

struct FitCase {
    Size window;
    Vec2 scale;
};

class ExactFitMapping : public ::testing::TestWithParam<FitCase> {};

::testing::AssertionResult near(Vec2 a, Vec2 b) {
    if (std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

TEST_P(ExactFitMapping, CornersMeetCornersAndPointsGoThereAndBack) {
    ExactFit fit{GetParam().window};
    Vec2 s = fit.scale();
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
    EXPECT_TRUE(near(fit.toDesign({w / 4, h / 4}), {160, 720}));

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
    ExactFit fit{{0, 0}};
    EXPECT_EQ(fit.toDesign({10, 10}), Vec2(0, 0));
    EXPECT_EQ(fit.toWindow({10, 10}), Vec2(0, 0));
}

class WindowPresent : public RenderTest {};

TEST_F(WindowPresent, TheTargetIsStretchedOverTheWholeWindowInXAndYOnTheirOwn) {
    startOffscreenVideo();
    SDL_Window* window = SDL_CreateWindow("present", 0, 0, 320, 1920, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        std::shared_ptr<SdlRenderer> r = SdlRenderer::createForWindow(window);
        ASSERT_NE(r, nullptr);
        RenderService::instance().setRenderer(r);
        // Red over the design's left half of the top quarter, green over the bottom-right point.
        block(stage(), {0, 720, 320, 240}, {255, 0, 0, 255});
        block(stage(), {600, 0, 40, 40}, {0, 255, 0, 255});
        ASSERT_TRUE(RenderService::instance().drawNow());

        std::vector<uint8_t> shown(320 * 1920 * 4);
        SDL_SetRenderTarget(r->sdlRenderer(), nullptr);
        ASSERT_EQ(SDL_RenderReadPixels(r->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, shown.data(), 320 * 4), 0);
        auto at = [&shown](int x, int y) {
            const uint8_t* p = &shown[(static_cast<size_t>(y) * 320 + x) * 4];
            return Color4{p[0], p[1], p[2], 255};
        };
        ExactFit fit{{320, 1920}};
        Vec2 red = fit.toWindow({100, 900});
        Vec2 green = fit.toWindow({630, 10});
        Vec2 empty = fit.toWindow({400, 900});
        EXPECT_TRUE(colorNear(at(int(red.x), int(red.y)), {255, 0, 0, 255}));
        EXPECT_TRUE(colorNear(at(int(green.x), int(green.y)), {0, 255, 0, 255}));
        EXPECT_TRUE(colorNear(at(int(empty.x), int(empty.y)), {0, 0, 0, 255}));
        RenderService::instance().setRenderer(nullptr);
    }
    SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace loom::testing
