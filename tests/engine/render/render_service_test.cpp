// The frame service: what is drawn each frame, through a scene change, and when
// headless runs draw at all.

#include "engine/core/director.h"
#include "engine/render/recording_renderer.h"
#include "engine/render/render_service.h"
#include "support/render_fixture.h"

namespace loom::testing {
namespace {

constexpr Color4 kRed{255, 0, 0, 255};
constexpr Color4 kGreen{0, 255, 0, 255};

class RenderServiceFrames : public RenderTest {
protected:
    RenderService& service() { return RenderService::instance(); }

    Scene* colouredScene(Color4 c) {
        auto* scene = make<Scene>();
        block(scene, {0, 0, 640, 960}, c);
        return scene;
    }
};

TEST_F(RenderServiceFrames, AFadeShowsTheOldSceneGoingDarkThenTheNewOneComingUp) {
    useRenderer(SdlRenderer::Kind::Accelerated);
    Director& d = Director::instance();
    d.runFirstScene(colouredScene(kRed));
    frames(1);
    d.replaceScene(colouredScene(kGreen), 0.5);

    std::vector<Color4> seen;  // the centre pixel after 1, 2, ... 16 frames since the change
    for (int i = 0; i < 16; ++i) {
        frames(1);
        readBack();
        seen.push_back(pixel(320, 480));
    }
    // The old scene darkens over the first quarter second, the new one lightens over the
    // next: at 0.1 s 40% dark, at 0.2 s 80%, then 80% and 40% of the way back.
    struct At {
        int frame;
        Color4 want;
    };
    const At expected[] = {{3, {153, 0, 0, 255}}, {6, {51, 0, 0, 255}}, {9, {0, 51, 0, 255}},
                           {12, {0, 153, 0, 255}}, {15, kGreen}, {16, kGreen}};
    for (const At& at : expected) {
        EXPECT_TRUE(colorNear(seen[static_cast<size_t>(at.frame - 1)], at.want, 4))
            << at.frame << " frames into the fade";
    }
}

TEST_F(RenderServiceFrames, HeadlessRunsDrawOnlyTheFramesAskedFor) {
    auto rec = std::make_shared<RecordingRenderer>();
    service().setRenderer(rec);
    service().setDrawEveryFrame(false);
    block(stage(), {0, 0, 10, 10}, kRed);
    frames(3);
    EXPECT_EQ(rec->frames(), 0);
    service().requestDraw();
    frames(3);
    EXPECT_EQ(rec->frames(), 1) << "one request, one frame";
    EXPECT_EQ(rec->lastQuads().size(), 1u);

    service().setDrawEveryFrame(true);
    frames(3);
    EXPECT_EQ(rec->frames(), 4);
    EXPECT_EQ(rec->presents(), 4) << "each drawn frame is shown";
}

TEST_F(RenderServiceFrames, ThePausedLoopDrawsNothing) {
    auto rec = std::make_shared<RecordingRenderer>();
    service().setRenderer(rec);
    Director::instance().pause();
    frames(3);
    EXPECT_EQ(rec->frames(), 0);
    Director::instance().resume();
    frames(1);
    EXPECT_EQ(rec->frames(), 1);
}

TEST_F(RenderServiceFrames, HiddenNodesAndTheirChildrenAreLeftOutOfTheList) {
    auto rec = std::make_shared<RecordingRenderer>();
    service().setRenderer(rec);
    Sprite* hidden = block(stage(), {0, 0, 10, 10}, kRed);
    block(hidden, {0, 0, 10, 10}, kRed);
    hidden->setVisible(false);
    block(stage(), {20, 0, 10, 10}, kGreen);
    frames(1);
    ASSERT_EQ(rec->lastQuads().size(), 1u);
    EXPECT_EQ(rec->lastQuads()[0].corners[0], Vec2(20, 0));
}

}  // namespace
}  // namespace loom::testing
