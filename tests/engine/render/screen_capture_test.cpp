// Screen captures: written after the next frame is drawn, completion in that frame,
// failures reported rather than swallowed.

#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/files/file_system.h"
#include "engine/render/render_service.h"
#include "engine/render/screen_capture.h"
#include "support/render_fixture.h"

namespace loom::testing {
namespace {

namespace fs = std::filesystem;

struct Completion {
    int calls = 0;
    bool ok = false;
    std::string path;
    long long frame = -1;
};

class ScreenCaptures : public RenderTest {
protected:
    ScreenCapture::Done recordInto(Completion& c) {
        return [&c](bool ok, const std::string& path) {
            ++c.calls;
            c.ok = ok;
            c.path = path;
            c.frame = Clock::frame();
        };
    }
    std::vector<std::string> captureTrace() const {
        std::vector<std::string> out;
        for (const std::string& line : trace) {
            if (line.find("\"ev\":\"capture\"") != std::string::npos) out.push_back(line);
        }
        return out;
    }
};

TEST_F(ScreenCaptures, TheNextDrawnFrameIsWrittenAndTheCompletionRunsInThatFrame) {
    useRenderer(SdlRenderer::Kind::Accelerated);
    RenderService::instance().setDrawEveryFrame(false);
    Sprite* red = block(stage(), {0, 0, 100, 100}, {255, 0, 0, 255});
    Completion done;
    ScreenCapture::instance().capture("shot.png", recordInto(done));
    std::string expected = FileSystem::instance().writablePath("shot.png");
    EXPECT_EQ(done.calls, 0) << "not before the frame";
    EXPECT_FALSE(fs::exists(expected));

    // What changes before the frame is drawn is in the picture.
    red->setPosition(540, 860);
    frames(1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.path, expected);
    EXPECT_EQ(done.frame, 1);
    frames(2);
    EXPECT_EQ(done.calls, 1) << "once only";

    Ref<Texture> shot = Ref<Texture>::adopt(Texture::fromFile(expected));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 640);
    EXPECT_EQ(shot->height(), 960);
    const auto& px = shot->pixels();
    EXPECT_EQ(px[0], 0) << "the top-left corner is empty now";
    size_t topRight = (static_cast<size_t>(10) * 640 + 600) * 4;
    EXPECT_TRUE(colorNear({px[topRight], px[topRight + 1], px[topRight + 2], px[topRight + 3]}, {255, 0, 0, 255}));
    EXPECT_EQ(captureTrace(), std::vector<std::string>{R"({"t":0.033,"ev":"capture","file":"shot.png","ok":true})"});
}

TEST_F(ScreenCaptures, AnUnwritableDirectoryReportsFailureAndLeavesNoFile) {
    useRenderer(SdlRenderer::Kind::Software);
    // A directory under a plain file cannot be made, not even by root.
    writeSolidPng(tempPath("plain"), 1, 1, {0, 0, 0, 255});
    std::string target = tempPath("plain") + "/shots/shot.png";
    Completion done;
    ScreenCapture::instance().captureToPath(target, recordInto(done), "shot.png");
    frames(1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.ok);
    EXPECT_FALSE(fs::exists(target + ".part"));
    ASSERT_EQ(captureTrace().size(), 1u);
    EXPECT_NE(captureTrace()[0].find(R"("file":"shot.png","ok":false)"), std::string::npos);
}

TEST_F(ScreenCaptures, WithoutARendererTheCaptureFailsInTheNextFrame) {
    Completion done;
    ScreenCapture::instance().capture("shot.png", recordInto(done));
    EXPECT_EQ(done.calls, 0);
    frames(1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.ok);
    EXPECT_EQ(ScreenCapture::instance().pendingCount(), 0u);
}

TEST_F(ScreenCaptures, ACancelledCaptureWritesNothingAndNeverCompletes) {
    useRenderer(SdlRenderer::Kind::Software);
    Completion kept, dropped;
    ScreenCapture::instance().capture("kept.png", recordInto(kept));
    int id = ScreenCapture::instance().capture("dropped.png", recordInto(dropped));
    ScreenCapture::instance().cancel(id);
    frames(2);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_FALSE(fs::exists(FileSystem::instance().writablePath("dropped.png")));
}

TEST_F(ScreenCaptures, ACaptureAskedForInACompletionWaitsForTheFollowingFrame) {
    useRenderer(SdlRenderer::Kind::Software);
    RenderService::instance().setDrawEveryFrame(false);
    Completion second;
    long long firstFrame = -1;
    unsigned long long drawsBefore = RenderService::instance().drawCount();
    ScreenCapture::instance().capture("one.png", [&](bool, const std::string&) {
        firstFrame = Clock::frame();
        ScreenCapture::instance().capture("two.png", recordInto(second));
    });
    frames(1);
    EXPECT_EQ(firstFrame, 1);
    EXPECT_EQ(second.calls, 0);
    frames(1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.frame, 2);
    EXPECT_EQ(RenderService::instance().drawCount() - drawsBefore, 2u) << "headless: one drawn frame per capture";
}

TEST_F(ScreenCaptures, ACaptureAskedForAfterThisFramesDrawWaitsForTheNextDraw) {
    useRenderer(SdlRenderer::Kind::Software);
    RenderService::instance().setDrawEveryFrame(false);
    RenderService::instance().requestDraw();
    Completion done;
    // A draw-phase hook that runs after the frame was drawn asks for a capture.
    int hook = Director::instance().addHook(FramePhase::Draw, [&] {
        if (Clock::frame() == 1) ScreenCapture::instance().capture("late.png", recordInto(done));
    });
    frames(1);
    EXPECT_EQ(done.calls, 0) << "the frame drawn before the request is not the next one";
    frames(1);
    Director::instance().removeHook(hook);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.frame, 2);
}

TEST_F(ScreenCaptures, ACaptureOverAnEarlierOneIsReadFreshFromTheCache) {
    useRenderer(SdlRenderer::Kind::Software);
    Sprite* screen = block(stage(), {0, 0, 640, 960}, {255, 255, 255, 255});
    ScreenCapture::instance().capture("photo.png", nullptr);
    frames(1);
    std::string path = FileSystem::instance().writablePath("photo.png");
    Texture* first = TextureCache::instance().load(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pixels()[2], 255);

    screen->setColor({0, 0, 255});
    ScreenCapture::instance().capture("photo.png", nullptr);
    frames(1);
    Texture* second = TextureCache::instance().load(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pixels()[0], 0) << "the new picture, not the cached old one";
    EXPECT_EQ(second->pixels()[2], 255);
}

}  // namespace
}  // namespace loom::testing
