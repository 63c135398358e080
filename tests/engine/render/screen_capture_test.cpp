// Screen captures: written after the next frame is drawn, completion in that frame,
// failures reported rather than swallowed.

#include <algorithm>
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

// Requests screen captures, steps the frame loop, and checks when each completion runs, what file
// is left and what the trace records. A request stays pending until a frame is drawn; that picture
// is read back and encoded, and the completion gets the outcome and the path, which recordInto
// stores in a Completion. In the ScreenCaptures tests all this ends within the drawn frame.
// CapturesEncodedOffTheFrame switches that off, so a worker encodes and the completion comes a
// frame later. The capture and render services are shared instances, so a mode changed there has
// to be put back afterwards.
struct Completion {
    int calls = 0;
    bool ok = false;
    std::string path;
    // Stays -1 until a completion runs; the first frame stepped in a test is number 1.
    long long frame = -1;
};

class ScreenCaptures : public RenderTest {
protected:
    // The callback keeps a reference, so the Completion must outlive the capture. Counting calls,
    // instead of setting a flag, lets a test catch a completion that runs twice.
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
            // Matches on the text of the JSON line, so other events in the trace do not disturb
            // the counts.
            if (line.find("\"ev\":\"capture\"") != std::string::npos) out.push_back(line);
        }
        return out;
    }
};

TEST_F(ScreenCaptures, TheNextDrawnFrameIsWrittenAndTheCompletionRunsInThatFrame) {
    useRenderer(SdlRenderer::Kind::Accelerated);
    // With drawing on every frame off, the capture request itself has to bring about the draw.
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

    // Loaded straight from the file and not through TextureCache, so the check sees what was
    // written to disk.
    Ref<Texture> shot = Ref<Texture>::adopt(Texture::fromFile(expected));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 640);
    EXPECT_EQ(shot->height(), 960);
    const auto& px = shot->pixels();
    EXPECT_EQ(px[0], 0) << "the top-left corner is empty now";
    // Rows run from the top, four bytes to a pixel: row 10, column 600 starts at byte (10 * 640 +
    // 600) * 4 = 28000.
    size_t topRight = (static_cast<size_t>(10) * 640 + 600) * 4;
    EXPECT_TRUE(colorNear({px[topRight], px[topRight + 1], px[topRight + 2], px[topRight + 3]}, {255, 0, 0, 255}));
    // One frame of 1/30 s gives t = 0.033. The trace carries the name as asked for, while the
    // completion receives the full path.
    EXPECT_EQ(captureTrace(), std::vector<std::string>{R"({"t":0.033,"ev":"capture","file":"shot.png","ok":true})"});
}

TEST_F(ScreenCaptures, AnUnwritableDirectoryReportsFailureAndLeavesNoFile) {
    useRenderer(SdlRenderer::Kind::Software);
    // A directory under a plain file cannot be made, not even by root.
    writeSolidPng(tempPath("plain"), 1, 1, {0, 0, 0, 255});
    std::string target = tempPath("plain") + "/shots/shot.png";
    Completion done;
    // The last argument is the name the trace reports, in place of the long target path.
    ScreenCapture::instance().captureToPath(target, recordInto(done), "shot.png");
    frames(1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.ok);
    // The picture is written under a .part name first, and a failed capture must not leave that
    // behind.
    EXPECT_FALSE(fs::exists(target + ".part"));
    ASSERT_EQ(captureTrace().size(), 1u);
    EXPECT_NE(captureTrace()[0].find(R"("file":"shot.png","ok":false)"), std::string::npos);
}

TEST_F(ScreenCaptures, WithoutARendererTheCaptureFailsInTheNextFrame) {
    Completion done;
    ScreenCapture::instance().capture("shot.png", recordInto(done));
    // Even a capture that cannot succeed reports from the frame loop, so a caller is not called
    // back from inside capture().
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
    // Cancelling goes by id: the other request, waiting for the same frame, still completes.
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
    // The count runs on from earlier draws, so only the difference is compared.
    unsigned long long drawsBefore = RenderService::instance().drawCount();
    ScreenCapture::instance().capture("one.png", [&](bool, const std::string&) {
        firstFrame = Clock::frame();
        // This request is made while the frame's own completions are running. It must join the
        // next frame, or a completion that keeps asking would never let the frame end.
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
    // Makes frame 1 a drawn frame although no capture is waiting, so the late request could
    // wrongly be given that picture.
    RenderService::instance().requestDraw();
    Completion done;
    // A draw-phase hook that runs after the frame was drawn asks for a capture.
    int hook = Director::instance().addHook(FramePhase::Draw, [&] {
        // The hook runs on later frames as well; without the frame check it would ask again in
        // frame 2.
        if (Clock::frame() == 1) ScreenCapture::instance().capture("late.png", recordInto(done));
    });
    frames(1);
    EXPECT_EQ(done.calls, 0) << "the frame drawn before the request is not the next one";
    frames(1);
    // The hook refers to locals of this test, so it has to go before they do.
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

    // White turns to blue, so the blue byte is 255 in both pictures and the red byte alone tells
    // new from old in the checks below.
    screen->setColor({0, 0, 255});
    ScreenCapture::instance().capture("photo.png", nullptr);
    frames(1);
    // The path is the same as before, so a stale cache entry would be returned here unless the
    // capture had dropped it.
    Texture* second = TextureCache::instance().load(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pixels()[0], 0) << "the new picture, not the cached old one";
    EXPECT_EQ(second->pixels()[2], 255);
}

}  // namespace
}  // namespace loom::testing

namespace loom::testing {
namespace {

// Captures as the window and the runner take them: completed in the frame after the
// picture, the encode on a worker in between.
class CapturesEncodedOffTheFrame : public ScreenCaptures {
protected:
    void SetUp() override {
        ScreenCaptures::SetUp();
        // From here a capture takes two frames: one draws and reads back, the next runs the
        // completion.
        ScreenCapture::instance().setCompleteInDrawFrame(false);
        std::filesystem::create_directories(FileSystem::instance().writableDir());
    }
    void TearDown() override {
        // The worker has to be done before the mode changes back and the base fixture takes down
        // what it set up.
        ScreenCapture::instance().finishEncoding();
        ScreenCapture::instance().setCompleteInDrawFrame(true);
        // The factories made in these tests hold a reference to a local counter that is gone by
        // now, so they must not be called again.
        RenderService::instance().setRendererFactory(nullptr);
        ScreenCaptures::TearDown();
    }
    static std::vector<std::string> filesIn(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CapturesEncodedOffTheFrame, ACaptureCancelledWhileItIsEncodedLeavesNoFileAndTheOldPhotoAsItWas) {
    useRenderer(SdlRenderer::Kind::Software);
    block(stage(), {0, 0, 640, 960}, {255, 0, 0, 255});
    std::string dir = FileSystem::instance().writableDir();
    Completion first, cancelled;
    ScreenCapture::instance().capture("GalleryImageName.png", recordInto(first));
    frames(2);
    // Stops the test here on failure, because the next line dereferences the file's bytes.
    ASSERT_TRUE(first.ok);
    std::string before = *FileSystem::instance().readBytes(dir + "/GalleryImageName.png");

    // Asks for the same name again, so the cancelled capture has an existing photo it could
    // damage.
    int id = ScreenCapture::instance().capture("GalleryImageName.png", recordInto(cancelled));
    frames(1);
    ASSERT_EQ(ScreenCapture::instance().pendingCount(), 1u) << "read back and being encoded";
    ScreenCapture::instance().cancel(id);
    EXPECT_EQ(ScreenCapture::instance().pendingCount(), 0u);
    // However far the worker got, nothing lands under the name, now or later.
    ScreenCapture::instance().finishEncoding();
    // Two more frames give a completion that wrongly survived the cancel the chance to run and be
    // counted.
    frames(2);
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"GalleryImageName.png"}) << "no temporary file either";
    EXPECT_EQ(*FileSystem::instance().readBytes(dir + "/GalleryImageName.png"), before);
    EXPECT_EQ(captureTrace().size(), 1u) << "only the first capture is in the trace";
}

TEST_F(CapturesEncodedOffTheFrame, TheCompletionComesInTheFrameAfterThePictureWithTheFileWhole) {
    useRenderer(SdlRenderer::Kind::Software);
    RenderService::instance().setDrawEveryFrame(false);
    block(stage(), {0, 0, 640, 960}, {0, 0, 255, 255});
    Completion done;
    ScreenCapture::instance().capture("shot.png", recordInto(done));
    frames(1);
    EXPECT_EQ(done.calls, 0) << "the frame that drew the picture pays only the read-back";
    frames(1);
    ASSERT_EQ(done.calls, 1);
    EXPECT_EQ(done.frame, 2);
    EXPECT_TRUE(done.ok);
    Ref<Texture> shot = Ref<Texture>::adopt(Texture::fromFile(done.path));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 640);
    EXPECT_TRUE(colorNear({shot->pixels()[0], shot->pixels()[1], shot->pixels()[2], shot->pixels()[3]},
                          {0, 0, 255, 255}));
}

TEST_F(CapturesEncodedOffTheFrame, TheRendererIsMadeByTheFirstDrawnFrameAndNeverForARunThatCapturesNothing) {
    int made = 0;
    RenderService::instance().setDrawEveryFrame(false);
    RenderService::instance().setRendererFactory([&made]() -> std::shared_ptr<Renderer> {
        ++made;
        return SdlRenderer::createHeadless(SdlRenderer::Kind::Software);
    });
    block(stage(), {0, 0, 640, 960}, {0, 255, 0, 255});
    // A factory alone is enough for canDraw(), and asking does not call it.
    EXPECT_TRUE(RenderService::instance().canDraw());
    frames(90);
    EXPECT_EQ(made, 0) << "three seconds of play with nothing drawn";
    EXPECT_EQ(RenderService::instance().renderer(), nullptr);

    Completion one, two;
    ScreenCapture::instance().capture("one.png", recordInto(one));
    // The first of the two frames draws, and so calls the factory; the second delivers the
    // completion.
    frames(2);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(one.ok);
    ScreenCapture::instance().capture("two.png", recordInto(two));
    frames(2);
    EXPECT_EQ(made, 1) << "made once, kept";
    EXPECT_TRUE(two.ok);
}

TEST_F(CapturesEncodedOffTheFrame, AFactoryThatMakesNothingFailsTheCaptureOnceAndIsNotTriedAgain) {
    int made = 0;
    RenderService::instance().setDrawEveryFrame(false);
    RenderService::instance().setRendererFactory([&made]() -> std::shared_ptr<Renderer> {
        ++made;
        return nullptr;
    });
    Completion one, two;
    ScreenCapture::instance().capture("one.png", recordInto(one));
    frames(2);
    EXPECT_EQ(one.calls, 1);
    EXPECT_FALSE(one.ok);
    // The failed attempt is remembered: canDraw() turns false, and the second capture below fails
    // with the factory count still at 1.
    EXPECT_FALSE(RenderService::instance().canDraw());
    ScreenCapture::instance().capture("two.png", recordInto(two));
    frames(2);
    EXPECT_FALSE(two.ok);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace loom::testing
