// Drawing through the real SDL backend, on both the GL renderer the offscreen driver
// gives and SDL's software renderer; every case reads the pixels back.

#include <SDL.h>

#include "engine/render/render_service.h"
#include "support/render_fixture.h"

namespace loom {
// Readable test parameters in failure messages.
inline void PrintTo(SdlRenderer::Kind kind, std::ostream* os) {
    *os << (kind == SdlRenderer::Kind::Accelerated ? "Accelerated" : "Software");
}
}  // namespace loom

namespace loom::testing {
namespace {

constexpr Color4 kRed{255, 0, 0, 255};
constexpr Color4 kGreen{0, 255, 0, 255};
constexpr Color4 kBlue{0, 0, 255, 255};
constexpr Color4 kWhite{255, 255, 255, 255};
constexpr Color4 kBlack{0, 0, 0, 255};

// Each TEST_P below runs once for each renderer kind. The usual path is to build nodes under
// stage(), call drawFrame() and then read points with pixel() or pixelAt(). Positions have their
// origin at the lower left of a 640 x 960 frame and y grows upwards, so a smaller y is lower on
// the screen.
class SdlDrawing : public RenderTest, public ::testing::WithParamInterface<SdlRenderer::Kind> {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        useRenderer(GetParam());
    }
};

TEST_P(SdlDrawing, GlobalZOrderDecidesFirstThenLocalZOrderThenTheOrderNodesWereAdded) {
    Scene* s = stage();
    // Left: the first-added red has the higher global z and stays on top of green.
    block(s, {0, 0, 100, 100}, kRed)->setGlobalZOrder(1);
    // Overlaps red for x 50..100, so the probe at x 75 tells which is on top. By order of adding
    // alone it would be green.
    block(s, {50, 0, 100, 100}, kGreen);
    // Middle: local z 2 (blue) over local z 1 (white) added after it.
    Node* mid = make<Node>();
    s->addChild(mid);
    // Blue spans x 250..350 and white 300..400. Only 300..350 is contested, and the probe at 325
    // lies there.
    Sprite* blue = block(mid, {250, 0, 100, 100}, kBlue);
    blue->setLocalZOrder(2);
    block(mid, {300, 0, 100, 100}, kWhite)->setLocalZOrder(1);
    // Right: a child at local z -1 goes under its parent, one at +1 over it; equal z: later wins.
    Sprite* parent = block(s, {450, 0, 100, 100}, kWhite);
    // Child rectangles are in the parent's space: x 50 here lands at 500 on the stage, so red
    // spans 500..600 and shows only past the parent's edge at 550.
    block(parent, {50, 0, 100, 100}, kRed)->setLocalZOrder(-1);
    block(parent, {0, 50, 100, 100}, kGreen)->setLocalZOrder(1);
    block(s, {450, 300, 100, 100}, kRed);
    block(s, {450, 300, 100, 100}, kBlue);
    // A high global z deep in the tree still goes over a later sibling subtree.
    block(mid, {0, 500, 100, 100}, kGreen)->setGlobalZOrder(5);
    // Added to the stage after mid and with the same rectangle as the green inside it, so only the
    // green's global z can keep this red hidden.
    block(s, {0, 500, 100, 100}, kRed);
    drawFrame();

    struct Case { Vec2 at; Color4 want; const char* why; };
    const Case cases[] = {
        {{75, 50}, kRed, "global z 1 over a later global z 0"},
        {{125, 50}, kGreen, "green alone"},
        {{325, 50}, kBlue, "local z 2 over local z 1"},
        {{375, 50}, kWhite, "white alone"},
        {{475, 25}, kWhite, "parent over its child at -1"},
        {{525, 25}, kWhite, "parent over its child at -1, overlap"},
        {{575, 25}, kRed, "child at -1 where the parent is not"},
        {{475, 125}, kGreen, "child at +1 over its parent"},
        {{500, 350}, kBlue, "equal z: added later is on top"},
        {{50, 550}, kGreen, "global z 5 inside a subtree over a later sibling"},
    };
    for (const Case& c : cases) EXPECT_TRUE(colorNear(pixelAt(c.at), c.want)) << c.why;
}

TEST_P(SdlDrawing, OpacityCascadesToChildrenAndMultipliesDownTheTree) {
    Scene* s = stage();
    Sprite* parent = block(s, {0, 0, 100, 100}, kWhite);
    parent->setOpacity(128);
    // Placed clear of its parent, as is the grandchild at stage x 400. Each square is then blended
    // straight onto black, and the value read is its own cascaded opacity.
    Sprite* child = block(parent, {200, 0, 100, 100}, kWhite);
    Sprite* grandchild = block(child, {200, 0, 100, 100}, kWhite);
    // The product down the tree is 255 * 128/255 * 128/255, about 64. The child between them has
    // full opacity and passes the parent's 128 on unchanged.
    grandchild->setOpacity(128);
    Sprite* gone = block(s, {0, 300, 100, 100}, kWhite);
    gone->setOpacity(0);
    drawFrame();

    EXPECT_TRUE(colorNear(pixel(50, 50), {128, 128, 128, 255}));
    EXPECT_TRUE(colorNear(pixel(250, 50), {128, 128, 128, 255})) << "child at full opacity under a half parent";
    EXPECT_TRUE(colorNear(pixel(450, 50), {64, 64, 64, 255})) << "half of half";
    EXPECT_TRUE(colorNear(pixel(50, 350), kBlack)) << "opacity 0 draws nothing";
}

TEST_P(SdlDrawing, ColourTintsTheTextureChannelByChannel) {
    Scene* s = stage();
    block(s, {0, 0, 100, 100}, kWhite)->setColor({255, 0, 0});
    // Each channel is texture * tint / 255: 200 * 128 / 255 is about 100, 100 * 255 / 255 stays
    // 100, and 50 * 0 gives 0.
    block(s, {200, 0, 100, 100}, {200, 100, 50, 255})->setColor({128, 255, 0});
    Sprite* faded = block(s, {400, 0, 100, 100}, kWhite);
    faded->setColor({0, 0, 255});
    faded->setOpacity(128);
    drawFrame();

    EXPECT_TRUE(colorNear(pixel(50, 50), kRed));
    EXPECT_TRUE(colorNear(pixel(250, 50), {100, 100, 0, 255}));
    EXPECT_TRUE(colorNear(pixel(450, 50), {0, 0, 128, 255})) << "tint and opacity together";
}

TEST_P(SdlDrawing, AdditiveSpritesAddTheirLightWhileNormalOnesCover) {
    Scene* s = stage();
    // The blue strip goes in first because the three red squares are judged by what they leave of
    // it.
    block(s, {0, 0, 400, 100}, {0, 0, 200, 255});
    block(s, {0, 0, 100, 100}, {200, 0, 0, 255})->setBlend(Blend::Additive);
    Sprite* half = block(s, {150, 0, 100, 100}, {200, 0, 0, 255});
    half->setBlend(Blend::Additive);
    // Adds 200 * 128 / 255, about 100, of red and leaves the blue at 200. A normal blend at this
    // opacity would also cut the blue to about 100.
    half->setOpacity(128);
    block(s, {300, 0, 100, 100}, {200, 0, 0, 255});
    drawFrame();

    EXPECT_TRUE(colorNear(pixel(50, 50), {200, 0, 200, 255}));
    EXPECT_TRUE(colorNear(pixel(200, 50), {100, 0, 200, 255})) << "additive light scales with opacity";
    EXPECT_TRUE(colorNear(pixel(350, 50), {200, 0, 0, 255}));
}

TEST_P(SdlDrawing, RotationTurnsSpritesClockwiseAboutTheirAnchor) {
    Scene* s = stage();
    auto* bar = Sprite::createWithTexture(solidTexture(200, 20, kWhite));
    bar->setPosition(320, 480);
    // The bar reaches 100 from its centre and is 10 thick to either side. The white probes lie
    // about 85 out along the turned bar; the one at (410, 480) would be white if the bar had not
    // turned.
    bar->setRotation(45);
    s->addChild(bar);
    drawFrame();

    // Clockwise on screen: the right end dips below the centre, the left end rises.
    EXPECT_TRUE(colorNear(pixel(320, 480), kWhite));
    EXPECT_TRUE(colorNear(pixel(320 + 60, 480 - 60), kWhite));
    EXPECT_TRUE(colorNear(pixel(320 - 60, 480 + 60), kWhite));
    EXPECT_TRUE(colorNear(pixel(320 + 60, 480 + 60), kBlack));
    EXPECT_TRUE(colorNear(pixel(320 + 90, 480), kBlack));
}

TEST_P(SdlDrawing, TexturesDrawUprightAndShowTheirRectangleAndFlip) {
    // Top-left red, top-right green, bottom-left blue, bottom-right white (rows top down).
    Texture* t = paintedTexture(100, 100, [](int x, int row) {
        // Rows count down from the top while pixel() counts up from the bottom, so rows 0..49 of
        // the unscaled sprite at the origin are read at y 50..99.
        if (row < 50) return x < 50 ? kRed : kGreen;
        return x < 50 ? kBlue : kWhite;
    });
    Scene* s = stage();
    auto* whole = Sprite::createWithTexture(t);
    whole->setAnchor({0, 0});
    s->addChild(whole);
    auto* part = Sprite::createWithTexture(t);
    // The rectangle is in texture pixels, with y counted from the top row: columns 50..99 of rows
    // 0..49, the green quarter. The sprite shrinks to 50 x 50, which is why (275, 75) stays black.
    part->setTextureRect({50, 0, 50, 50});
    part->setAnchor({0, 0});
    part->setPosition(200, 0);
    s->addChild(part);
    auto* flipped = Sprite::createWithTexture(t);
    flipped->setFlippedX(true);
    flipped->setAnchor({0, 0});
    flipped->setPosition(400, 0);
    s->addChild(flipped);
    drawFrame();

    EXPECT_TRUE(colorNear(pixel(25, 75), kRed)) << "the texture's first rows are the top";
    EXPECT_TRUE(colorNear(pixel(75, 75), kGreen));
    EXPECT_TRUE(colorNear(pixel(25, 25), kBlue));
    EXPECT_TRUE(colorNear(pixel(75, 25), kWhite));
    EXPECT_EQ(part->contentSize(), Size(50, 50));
    EXPECT_TRUE(colorNear(pixel(225, 25), kGreen)) << "the top-right rectangle only";
    EXPECT_TRUE(colorNear(pixel(275, 75), kBlack));
    EXPECT_TRUE(colorNear(pixel(425, 75), kGreen)) << "flipped: right half on the left";
    EXPECT_TRUE(colorNear(pixel(475, 25), kBlue));
}

TEST_P(SdlDrawing, PlainQuadsAndTheFadeDrawWithoutTextures) {
    // No scene is involved: the list goes straight to the renderer, and the same list is drawn at
    // three fade levels.
    DrawList list;
    Quad q = makeQuad(Affine{1, 0, 0, 1, 100, 100}, {100, 100});
    q.color = {0, 255, 0, 255};
    list.add(q);
    // Covers x 150..250 over green's 100..200. At x 175 both contribute, and red added to green
    // reads as yellow.
    Quad glow = makeQuad(Affine{1, 0, 0, 1, 150, 100}, {100, 100});
    glow.color = {255, 0, 0, 255};
    glow.blend = Blend::Additive;
    list.add(glow);

    std::vector<uint8_t> rgba;
    renderer().render(list, 0.0f);
    // Must stop the test on failure, since at() indexes the buffer without checking its size.
    ASSERT_TRUE(renderer().readPixels(rgba));
    auto at = [&rgba](int x, int y) {
        // The buffer holds rows top down, four bytes a pixel, so y is turned over: (120, 150) is
        // row 809, byte (809 * 640 + 120) * 4. The lambda holds rgba by reference and so reads the
        // latest readback. x must stay within 0..639 and y within 0..959.
        const uint8_t* p = &rgba[(static_cast<size_t>(959 - y) * 640 + x) * 4];
        return Color4{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(colorNear(at(120, 150), kGreen));
    EXPECT_TRUE(colorNear(at(175, 150), {255, 255, 0, 255}));
    EXPECT_TRUE(colorNear(at(50, 50), kBlack));

    renderer().render(list, 0.5f);
    ASSERT_TRUE(renderer().readPixels(rgba));
    EXPECT_TRUE(colorNear(at(120, 150), {0, 127, 0, 255})) << "half way through the fade";
    renderer().render(list, 1.0f);
    ASSERT_TRUE(renderer().readPixels(rgba));
    EXPECT_TRUE(colorNear(at(175, 150), kBlack));
}

TEST_P(SdlDrawing, TexturesAreUploadedOnceAndAgainForANewRenderer) {
    Scene* s = stage();
    Sprite* sprite = block(s, {0, 0, 50, 50}, kRed);
    Texture* t = sprite->texture();
    // Creating a sprite uploads nothing; the first frame that draws it fills gpu.
    EXPECT_EQ(t->gpu, nullptr);
    drawFrame();
    void* first = t->gpu;
    ASSERT_NE(first, nullptr);
    drawFrame();
    EXPECT_EQ(t->gpu, first) << "kept between frames";

    // The old renderer's copy died with it; the new one uploads its own.
    useRenderer(GetParam());
    drawFrame();
    EXPECT_TRUE(colorNear(pixel(25, 25), kRed));
    // Not compared with first: a new texture may be given the address the old one had, so the red
    // pixel above is the proof of a working upload.
    EXPECT_NE(t->gpu, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, SdlDrawing,
                         ::testing::Values(SdlRenderer::Kind::Accelerated, SdlRenderer::Kind::Software),
                         [](const auto& param) {
                             // The text becomes the end of each test's name, so it must be unique
                             // within the suite and hold only letters, digits and underscores.
                             return param.param == SdlRenderer::Kind::Accelerated ? "Accelerated" : "Software";
                         });

// A plain TEST without the fixture, so it has to start the offscreen video itself before creating
// a renderer.
TEST(SdlRendererHeadless, OffscreenDriverGivesAnAcceleratedRendererAndSoftwareWhenAsked) {
    startOffscreenVideo();
    auto gl = SdlRenderer::createHeadless(SdlRenderer::Kind::Accelerated);
    // Asking for the accelerated kind still has to yield a renderer where there is no GL, so null
    // is a failure and only a software result leads to the skip.
    ASSERT_NE(gl, nullptr);
    // Mesa's EGL is part of this machine's image; where it is missing the fallback is software.
    if (!gl->accelerated()) GTEST_SKIP() << "no GL here: " << gl->name();
    EXPECT_EQ(gl->width(), 640);
    EXPECT_EQ(gl->height(), 960);
    // Created while gl is still alive, so the two renderers exist side by side here.
    auto sw = SdlRenderer::createHeadless(SdlRenderer::Kind::Software);
    ASSERT_NE(sw, nullptr);
    EXPECT_FALSE(sw->accelerated());
    EXPECT_EQ(sw->name(), "software");
}

}  // namespace
}  // namespace loom::testing
