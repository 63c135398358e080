// The texture cache: loading by name, emptying it while sprites still show its images,
// setting images aside through a scene change, the bound on images from outside the
// pack, and when an image's pixels are decoded.

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/core/diagnostics.h"
#include "engine/core/director.h"
#include "engine/files/file_system.h"
#include "engine/render/render_service.h"
#include "engine/render/screen_capture.h"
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

namespace loom::testing {
namespace {

// Setting images aside across a scene change, the memory bound, and images from outside
// the asset pack.
class TextureSetAside : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        cache().dropSetAside();
        savedBound_ = cache().memoryBound();
        writeSolidPng(tempPath("small.png"), 4, 4, {255, 0, 0, 255});   // 64 bytes
        writeSolidPng(tempPath("mid.png"), 8, 8, {0, 255, 0, 255});     // 256 bytes
        writeSolidPng(tempPath("big.png"), 16, 16, {0, 0, 255, 255});   // 1 KiB
    }
    void TearDown() override {
        cache().setMemoryBound(savedBound_);
        cache().setDecodePolicy(DecodePolicy::Now);
        cache().dropSetAside();
        RenderTest::TearDown();
    }
    TextureCache& cache() { return TextureCache::instance(); }

    // A screen that, as every screen does, empties the cache and then loads its images.
    Scene* screenLoading(std::vector<std::string> names) {
        auto* scene = make<Scene>();
        cache().removeAll();
        for (const std::string& n : names) scene->addChild(Sprite::create(n));
        return scene;
    }

    size_t savedBound_ = 0;
};

TEST_F(TextureSetAside, AnImageOfTheScreenBeforeIsNotDecodedAgainByTheNext) {
    Director& d = Director::instance();
    d.runFirstScene(screenLoading({"small.png", "mid.png"}));
    frames(2);
    Texture* small = cache().load("small.png");
    unsigned long long before = Texture::decodeCount();

    d.replaceScene(screenLoading({"small.png", "big.png"}), 0.5);
    EXPECT_EQ(Texture::decodeCount() - before, 1u) << "only big.png is new";
    EXPECT_EQ(cache().load("small.png"), small) << "the same texture, taken back";
    EXPECT_EQ(cache().size(), 2u);
    EXPECT_EQ(cache().setAsideCount(), 1u) << "mid.png waits to the end of the change";
}

TEST_F(TextureSetAside, NothingSetAsideOutlivesTheFade) {
    Director& d = Director::instance();
    d.runFirstScene(screenLoading({"small.png", "mid.png", "big.png"}));
    frames(2);
    AutoreleasePool::current().drain();
    int64_t liveBefore = Object::liveCount();
    d.replaceScene(screenLoading({}), 0.5);
    // The outgoing screen still draws its images during the fade; aside they stay.
    for (int i = 0; i < 14; ++i) {
        frames(1);
        ASSERT_TRUE(d.outgoingScene()) << "the fade is still running at frame " << i;
        EXPECT_EQ(cache().setAsideCount(), 3u);
    }
    advance(0.5);
    ASSERT_FALSE(d.outgoingScene());
    EXPECT_EQ(cache().setAsideCount(), 0u);
    AutoreleasePool::current().drain();
    EXPECT_LT(Object::liveCount(), liveBefore) << "the old screen and its three images are gone";
    unsigned long long before = Texture::decodeCount();
    ASSERT_NE(cache().load("mid.png"), nullptr);
    EXPECT_EQ(Texture::decodeCount() - before, 1u) << "after the change an image is read afresh";
}

TEST_F(TextureSetAside, EmptyingOutsideASceneChangeKeepsTheImagesOnlyToTheEndOfTheFrame) {
    stage();
    ASSERT_NE(cache().load("small.png"), nullptr);
    frames(1);
    size_t seenAfterDraw = 99;
    // Emptied while the frame runs (a screen built in a touch handler or a timer)...
    int emptying = Director::instance().addHook(FramePhase::Draw, [&] { cache().removeAll(); });
    int looking = Director::instance().addHook(FramePhase::AfterDraw, [&] { seenAfterDraw = cache().setAsideCount(); });
    frames(1);
    Director::instance().removeHook(emptying);
    Director::instance().removeHook(looking);
    EXPECT_EQ(seenAfterDraw, 1u) << "...kept while that frame is drawn";
    frames(1);
    EXPECT_EQ(cache().setAsideCount(), 0u) << "and let go at the end of the next";
}

TEST_F(TextureSetAside, TheMemoryBoundLetsTheLargestUnheldDecodedImagesGoFirst) {
    writeSolidPng(tempPath("held.png"), 32, 32, {9, 9, 9, 255});      // 4 KiB, a sprite holds it
    writeSolidPng(tempPath("lazy.png"), 64, 64, {9, 9, 9, 255});      // 16 KiB, never decoded
    writeSolidPng(tempPath("mid2.png"), 8, 8, {1, 2, 3, 255});        // 256 bytes, as mid.png
    Sprite* holder = Sprite::create("held.png");
    stage()->addChild(holder);
    for (const char* n : {"small.png", "mid.png", "mid2.png", "big.png"}) ASSERT_NE(cache().load(n), nullptr);
    cache().setDecodePolicy(DecodePolicy::WhenNeeded);
    ASSERT_NE(cache().load("lazy.png"), nullptr);
    cache().setDecodePolicy(DecodePolicy::Now);
    AutoreleasePool::current().drain();

    // Unheld decoded: 64 + 256 + 256 + 1024 bytes. Room for 400: big.png goes, then the
    // first by name of the two of 256 bytes.
    cache().setMemoryBound(400);
    cache().removeAll();
    struct Case { const char* name; bool kept; };
    for (const Case& c : std::initializer_list<Case>{{"big.png", false}, {"mid.png", false}, {"mid2.png", true},
                                                     {"small.png", true}, {"held.png", true}, {"lazy.png", true}}) {
        unsigned long long before = Texture::decodeCount();
        Texture* t = cache().load(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        bool decodedAgain = Texture::decodeCount() != before;
        EXPECT_EQ(!decodedAgain, c.kept) << c.name;
    }
    EXPECT_EQ(cache().load("held.png"), holder->texture());

    // A bound of nothing keeps only what costs nothing.
    cache().setMemoryBound(0);
    cache().removeAll();
    EXPECT_EQ(cache().setAsideCount(), 2u) << "the held image and the one not decoded";
}

TEST_F(TextureSetAside, ImagesFromOutsideThePackAreRefusedAboveTheBoundFromTheirHeader) {
    namespace fs = std::filesystem;
    // Outside: a file in the writable directory (the photo, downloads) or any absolute
    // path outside the asset root. A 2049-pixel side is enough: a real decode would pass.
    std::string outside = tempPath("../loom-outside-" + std::to_string(::getpid()));
    fs::create_directories(outside);
    fs::create_directories(FileSystem::instance().writableDir());
    struct Case { std::string path; int w, h; bool loads; };
    std::string data = FileSystem::instance().writableDir();
    std::vector<Case> cases = {
        {data + "/GalleryImageName.png", 640, 960, true},
        {data + "/exact.png", 2048, 2048, true},
        {data + "/wide.png", 2049, 1, false},
        {outside + "/tall.png", 1, 2049, false},
        {outside + "/ok.png", 400, 400, true},
        // Inside the pack the art is ours: no bound.
        {tempPath("pack-wide.png"), 2049, 1, true},
        // A name that climbs out of the pack is outside.
        {tempPath("../" + fs::path(outside).filename().string() + "/tall.png"), 1, 2049, false},
    };
    for (const Case& c : cases) {
        if (!fs::exists(c.path)) writeSolidPng(c.path, c.w, c.h, {1, 1, 1, 255});
    }
    cache().setDecodePolicy(DecodePolicy::WhenNeeded);
    for (const Case& c : cases) {
        unsigned long long before = Texture::decodeCount();
        Texture* t = cache().load(c.path);
        EXPECT_EQ(t != nullptr, c.loads) << c.path;
        EXPECT_EQ(Texture::decodeCount(), before) << "nothing decoded for " << c.path;
    }
    EXPECT_TRUE(Diagnostics::misses().empty()) << "a refused image is not a missing asset";
    size_t refusals = 0;
    for (const std::string& line : trace) {
        if (line.find("refused the image") != std::string::npos) {
            ++refusals;
            EXPECT_NE(line.find("is above 2048 x 2048"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(refusals, 3u) << "one line for each refusal";
    fs::remove_all(outside);
}

// When the pixels of an image read from a file are decoded, for each policy.
class TextureDecoding : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Opaque left half, transparent right half: the alpha shows which pixels came.
        png_ = tempPath("half.png");
        // Autoreleased: alive until the frame's pool is drained.
        Texture* t = paintedTexture(8, 4, [](int x, int) { return x < 4 ? Color4{200, 10, 10, 255} : Color4{0, 0, 0, 0}; });
        ASSERT_TRUE(writePng(png_, t->pixels(), 8, 4));
    }
    std::string png_;
};

TEST_F(TextureDecoding, TheSizeComesFromTheHeaderAndThePixelsAreDecodedOnceWhenAskedFor) {
    struct Case { DecodePolicy policy; bool decodedAtLoad; };
    for (const Case& c : {Case{DecodePolicy::Now, true}, Case{DecodePolicy::Background, false},
                          Case{DecodePolicy::WhenNeeded, false}}) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        unsigned long long before = Texture::decodeCount();
        Ref<Texture> t = Ref<Texture>::adopt(Texture::fromFile(png_, c.policy));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), 8);
        EXPECT_EQ(t->height(), 4);
        EXPECT_EQ(t->decoded(), c.decodedAtLoad);
        EXPECT_EQ(t->deferred(), c.policy == DecodePolicy::WhenNeeded);
        if (c.policy == DecodePolicy::WhenNeeded) {
            EXPECT_EQ(Texture::decodeCount(), before);
        }

        EXPECT_EQ(t->alphaAt(1, 1), 255);
        EXPECT_EQ(t->alphaAt(6, 1), 0);
        EXPECT_TRUE(t->decoded());
        EXPECT_EQ(t->pixels().size(), 8u * 4 * 4);
        EXPECT_EQ(t->pixels()[0], 200);
        EXPECT_EQ(Texture::decodeCount() - before, 1u) << "one decode, whatever asked";
    }
}

TEST_F(TextureDecoding, AHeadlessRunDecodesOnlyTheImagesOfAFrameItDraws) {
    TextureCache::instance().setDecodePolicy(DecodePolicy::WhenNeeded);
    writeSolidPng(tempPath("unseen.png"), 4, 4, {0, 0, 255, 255});
    Sprite* shown = Sprite::create("half.png");
    shown->setAnchor({0, 0});
    Sprite* hidden = Sprite::create("unseen.png");
    hidden->setVisible(false);
    stage()->addChild(shown);
    stage()->addChild(hidden);
    EXPECT_EQ(shown->contentSize().width, 8.0f) << "laid out from the header";
    RenderService::instance().setDrawEveryFrame(false);
    frames(3);
    EXPECT_TRUE(shown->texture()->deferred()) << "no frame drawn, nothing decoded";

    useRenderer(SdlRenderer::Kind::Software);
    unsigned long long before = Texture::decodeCount();
    RenderService::instance().requestDraw();
    frames(1);
    EXPECT_TRUE(shown->texture()->decoded());
    EXPECT_TRUE(hidden->texture()->deferred()) << "a hidden sprite is not drawn";
    RenderService::instance().requestDraw();
    frames(1);
    EXPECT_EQ(Texture::decodeCount() - before, 1u);
    TextureCache::instance().setDecodePolicy(DecodePolicy::Now);
}

TEST_F(TextureDecoding, AnImageBrokenPastItsHeaderKeepsItsSizeAndReadsTransparent) {
    std::string bytes = *FileSystem::instance().readBytes(png_);
    std::string broken = tempPath("broken.png");
    {
        std::FILE* f = std::fopen(broken.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, 33 + 12, f);  // the header and a cut IDAT
        std::fclose(f);
    }
    Ref<Texture> t = Ref<Texture>::adopt(Texture::fromFile(broken, DecodePolicy::WhenNeeded));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 8);
    EXPECT_EQ(t->alphaAt(1, 1), 0);
    EXPECT_EQ(t->pixels().size(), 8u * 4 * 4);
}

TEST_F(TextureDecoding, AnUploadTheDeviceRefusesKeepsNoDecodedCopy) {
    SdlRenderer& r = useRenderer(SdlRenderer::Kind::Accelerated);
    if (r.maxTextureSide() <= 0) GTEST_SKIP() << r.name() << " sets no texture limit";
    // Inside the pack (no 2048 bound), one pixel wider than the device takes.
    int wide = r.maxTextureSide() + 1;
    writeSolidPng(tempPath("too-wide.png"), wide, 1, {255, 255, 255, 255});
    for (DecodePolicy policy : {DecodePolicy::Now, DecodePolicy::Background}) {
        TextureCache::instance().remove("too-wide.png");
        TextureCache::instance().setDecodePolicy(policy);
        Texture* t = TextureCache::instance().load("too-wide.png");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(r.textureFor(t), nullptr);
        EXPECT_TRUE(t->deferred()) << "the pixels are let go";
        unsigned long long before = Texture::decodeCount();
        EXPECT_EQ(r.textureFor(t), nullptr);
        EXPECT_EQ(Texture::decodeCount(), before) << "not tried again each frame";
    }
    TextureCache::instance().setDecodePolicy(DecodePolicy::Now);

    // Pixels made in code are the only copy: a failed upload keeps them.
    Ref<Texture> made(solidTexture(wide, 1, {1, 2, 3, 255}));
    EXPECT_EQ(r.textureFor(made.get()), nullptr);
    EXPECT_TRUE(made->decoded());
    EXPECT_EQ(made->pixels()[0], 1);
}

}  // namespace
}  // namespace loom::testing
