// The texture cache: loading by name, and emptying it while sprites still show its images.

#include "engine/core/diagnostics.h"
#include "support/render_fixture.h"

namespace loom::testing {
namespace {

class TextureCacheTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeSolidPng(tempPath("a.png"), 8, 4, {255, 0, 0, 255});
        writeSolidPng(tempPath("b.png"), 2, 2, {0, 255, 0, 255});
    }
    TextureCache& cache() { return TextureCache::instance(); }
};

TEST_F(TextureCacheTest, LoadingTheSameNameTwiceGivesTheSameTextureAndMissesAreRecorded) {
    Texture* a = cache().load("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache().load("a.png"), a);
    EXPECT_EQ(a->width(), 8);
    EXPECT_EQ(a->height(), 4);
    EXPECT_EQ(cache().load("missing.png"), nullptr);
    ASSERT_EQ(Diagnostics::misses().size(), 1u);
    EXPECT_EQ(Diagnostics::misses()[0].kind, MissKind::Texture);

    Sprite* s = Sprite::create("missing.png");
    EXPECT_EQ(s->texture(), nullptr) << "a sprite that draws nothing";
}

TEST_F(TextureCacheTest, RemovingAllKeepsTheTexturesSpritesStillHold) {
    useRenderer(SdlRenderer::Kind::Software);
    Sprite* s = Sprite::create("a.png");
    s->setAnchor({0, 0});
    stage()->addChild(s);
    Texture* held = s->texture();
    int64_t live = Object::liveCount();

    cache().removeAll();
    EXPECT_EQ(cache().size(), 0u);
    EXPECT_EQ(Object::liveCount(), live) << "the sprite's texture is alive";
    EXPECT_EQ(s->texture(), held);
    // The outgoing scene keeps drawing it during the fade.
    drawFrame();
    EXPECT_TRUE(colorNear(pixel(4, 2), {255, 0, 0, 255}));

    // Loaded again after emptying: a fresh copy, cached again.
    EXPECT_NE(cache().load("a.png"), nullptr);
    EXPECT_EQ(cache().size(), 1u);
}

TEST_F(TextureCacheTest, RemovingUnusedDropsOnlyTexturesNothingElseHolds) {
    Sprite* s = Sprite::create("a.png");
    stage()->addChild(s);
    ASSERT_NE(cache().load("b.png"), nullptr);
    cache().add("made", solidTexture(1, 1, {0, 0, 255, 255}));
    AutoreleasePool::current().drain();
    ASSERT_EQ(cache().size(), 3u);

    cache().removeUnused();
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_EQ(cache().load("a.png"), s->texture()) << "the sprite's one stays cached";

    s->removeFromParent();
    AutoreleasePool::current().drain();
    cache().removeUnused();
    EXPECT_EQ(cache().size(), 0u);
}

}  // namespace
}  // namespace loom::testing
