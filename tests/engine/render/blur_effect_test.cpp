// The blur pass: a node with a blur effect is drawn, with everything under it, as one
// blurred picture where it stood; every other node draws as before.

#include "engine/render/blur_effect.h"

#include "engine/render/recording_renderer.h"
#include "engine/render/render_service.h"
#include "support/render_fixture.h"

namespace loom {
inline void PrintTo(SdlRenderer::Kind kind, std::ostream* os) {
    *os << (kind == SdlRenderer::Kind::Accelerated ? "Accelerated" : "Software");
}
}  // namespace loom

namespace loom::testing {
namespace {

constexpr Color4 kWhite{255, 255, 255, 255};
constexpr Color4 kBlack{0, 0, 0, 255};
constexpr Color4 kRed{255, 0, 0, 255};
constexpr Color4 kGreen{0, 255, 0, 255};

bool between(uint8_t v, int low, int high) { return v > low && v < high; }

class BlurPass : public RenderTest, public ::testing::WithParamInterface<SdlRenderer::Kind> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        useRenderer(GetParam());
    }
    void TearDown() override {
        detachAllBlurEffects();
        RenderTest::TearDown();
    }

    // A plain node holding a white square whose right edge is at x = 400.
    Node* whiteSquareGroup() {
        Node* group = make<Node>();
        stage()->addChild(group);
        block(group, {200, 300, 200, 200}, kWhite);
        return group;
    }
};

TEST_P(BlurPass, ASharpEdgeComesOutSoftWhileTheMiddleAndTheFarSideKeepTheirColour) {
    Node* group = whiteSquareGroup();
    drawFrame();
    EXPECT_TRUE(colorNear(pixel(399, 400), kWhite)) << "unblurred: the edge is sharp";
    EXPECT_TRUE(colorNear(pixel(401, 400), kBlack));

    BlurEffect* fx = attachBlurEffect(group);
    ASSERT_NE(fx, nullptr);
    fx->setUniform("blurRadius", 2.0f);
    fx->setUniform("sampleNum", 7.0f);
    drawFrame();

    // Seven taps two pixels apart reach six pixels either side of the edge.
    Color4 inside = pixel(399, 400);
    Color4 outside = pixel(401, 400);
    EXPECT_TRUE(between(inside.r, 100, 220)) << int(inside.r);
    EXPECT_TRUE(between(outside.r, 40, 160)) << int(outside.r);
    EXPECT_GT(inside.r, outside.r);
    EXPECT_TRUE(colorNear(pixel(300, 400), kWhite)) << "the middle stays white";
    EXPECT_TRUE(colorNear(pixel(420, 400), kBlack)) << "beyond the blur's reach";
}

TEST_P(BlurPass, TransparentPartsOfTheBlurredSubtreeShowWhatLiesBelowAndLaterNodesStayOnTop) {
    block(stage(), {0, 0, 640, 960}, kRed);
    Node* group = whiteSquareGroup();
    block(stage(), {250, 350, 40, 40}, kGreen);
    attachBlurEffect(group)->setUniform("blurRadius", 3.0f);
    drawFrame();

    EXPECT_TRUE(colorNear(pixel(100, 400), kRed)) << "far from the square the red below is untouched";
    Color4 edge = pixel(404, 400);
    EXPECT_GE(edge.r, 250) << "the soft edge mixes white into the red";
    EXPECT_TRUE(between(edge.g, 40, 230)) << int(edge.g);
    EXPECT_NEAR(edge.g, edge.b, 3);
    EXPECT_TRUE(colorNear(pixel(270, 370), kGreen)) << "a node added after the blurred one covers it";
    EXPECT_TRUE(colorNear(pixel(330, 400), kWhite));
}

TEST_P(BlurPass, AnEffectGoesWithItsNodeAndADetachedNodeDrawsSharpAgain) {
    Node* group = whiteSquareGroup();
    attachBlurEffect(group)->setUniform("blurRadius", 2.0f);
    EXPECT_TRUE(anyBlurEffect());
    detachBlurEffect(group);
    EXPECT_FALSE(anyBlurEffect());
    drawFrame();
    EXPECT_TRUE(colorNear(pixel(399, 400), kWhite));
    EXPECT_TRUE(colorNear(pixel(401, 400), kBlack));

    attachBlurEffect(group);
    group->removeFromParent();
    frames(1);  // the pool lets go of the group
    EXPECT_EQ(blurEffectOf(group), nullptr);
    EXPECT_FALSE(anyBlurEffect());
}

INSTANTIATE_TEST_SUITE_P(Backends, BlurPass,
                         ::testing::Values(SdlRenderer::Kind::Accelerated, SdlRenderer::Kind::Software),
                         [](const auto& param) {
                             return param.param == SdlRenderer::Kind::Accelerated ? "Accelerated" : "Software";
                         });

class BlurPassWithoutReadBack : public RenderTest {
protected:
    void TearDown() override {
        detachAllBlurEffects();
        RenderTest::TearDown();
    }
};

TEST_F(BlurPassWithoutReadBack, ARendererThatCannotReadBackDrawsTheSubtreeAsItIs) {
    auto recording = std::make_shared<RecordingRenderer>();
    recording->setReadFails(true);
    RenderService::instance().setRenderer(recording);
    Node* group = make<Node>();
    stage()->addChild(group);
    Sprite* square = block(group, {200, 300, 200, 200}, kWhite);
    attachBlurEffect(group);
    ASSERT_TRUE(RenderService::instance().drawNow());
    ASSERT_EQ(recording->lastQuads().size(), 1u);
    EXPECT_EQ(recording->lastQuads()[0].texture, square->texture());
}

TEST(BlurEffectValues, TheUniformNamesOfTheBlurProgramSetTheEffect) {
    BlurEffect fx;
    EXPECT_EQ(fx.uniform("blurRadius"), 1.0f);
    EXPECT_EQ(fx.uniform("sampleNum"), 7.0f);
    EXPECT_TRUE(fx.setUniform("blurRadius", 10.0f));
    EXPECT_TRUE(fx.setUniform("sampleNum", 5.0f));
    EXPECT_TRUE(fx.setUniform("resolution", Size{64, 32}));
    EXPECT_EQ(fx.radius, 10.0f);
    EXPECT_EQ(fx.samples, 5.0f);
    EXPECT_EQ(fx.resolution, (Size{64, 32}));
    EXPECT_FALSE(fx.setUniform("brightness", 2.0f));
    EXPECT_FALSE(fx.setUniform("blurRadius", Size{1, 1}));
    EXPECT_EQ(fx.uniform("resolution"), std::nullopt);
}

// One opaque white pixel in the middle of a 7 x 7 image, premultiplied.
std::vector<uint8_t> dot() {
    std::vector<uint8_t> px(7 * 7 * 4, 0);
    for (int c = 0; c < 4; ++c) px[(3 * 7 + 3) * 4 + c] = 255;
    return px;
}

uint8_t alphaAt(const std::vector<uint8_t>& px, int x, int row) { return px[(row * 7 + x) * 4 + 3]; }

TEST(BlurPixels, ADotSpreadsOverTheTapsAndNowhereElse) {
    struct Case {
        float spacing;
        int taps;
        int reach;    // pixels the dot reaches on each side
        int step;     // distance between the pixels it reaches
        uint8_t each; // alpha of every pixel it reaches
    };
    const Case cases[] = {
        {1.0f, 3, 1, 1, 28},   // 255 / 9
        {2.0f, 3, 2, 2, 28},   // the same three taps, two pixels apart
        {1.0f, 1, 0, 1, 255},  // one tap: unchanged
        {0.0f, 7, 0, 1, 255},  // no spacing: unchanged
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px = dot();
        blurPixels(px, 7, 7, c.spacing, c.taps);
        for (int row = 0; row < 7; ++row) {
            for (int x = 0; x < 7; ++x) {
                int dx = std::abs(x - 3), dy = std::abs(row - 3);
                bool reached = dx <= c.reach && dy <= c.reach && dx % c.step == 0 && dy % c.step == 0;
                EXPECT_EQ(alphaAt(px, x, row), reached ? c.each : 0)
                    << "spacing " << c.spacing << " taps " << c.taps << " at " << x << "," << row;
            }
        }
    }
}

TEST(BlurPixels, TapsBeyondTheImageCountAsTransparent) {
    std::vector<uint8_t> px(3 * 1 * 4, 255);  // a row of three opaque white pixels
    blurPixels(px, 3, 1, 1.0f, 3);
    // Along the row an end keeps two taps of three (170), the middle all three (255);
    // down the column only the middle tap of three lies inside the one row.
    EXPECT_EQ(px[3], 57);
    EXPECT_EQ(px[7], 85);
    EXPECT_EQ(px[11], 57);
}

}  // namespace
}  // namespace loom::testing
