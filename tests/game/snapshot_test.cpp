// The photo scene: the captured picture stretched over the whole screen (drawn by the
// real renderer), replay into the stage level, home to the main menu exactly once,
// and the save flow whichever way its capture goes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/files/file_system.h"
#include "engine/render/recording_renderer.h"
#include "engine/render/render_service.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "flow/GamePlaySceneSnapShot.h"
#include "game/support/game_fixture.h"
#include "game/support/level_touch.h"
#include "support/render_fixture.h"

using namespace loom;

namespace {

using loom::testing::centreOf;

// Serves both to write the photo and to judge the drawn frame. The three channels differ, so a
// swapped channel order would show, and full alpha keeps the background from mixing in.
constexpr Color4 kPhotoColour{30, 160, 90, 255};

class SnapShotTest : public loom::testing::GameTest {
protected:
    // Captures still waiting are cancelled while the renderer is in place. The renderer is then
    // taken out, because the render service is a singleton and would carry it into the next test.
    // The base class comes last, after everything this fixture added is gone.
    void TearDown() override {
        ScreenCapture::instance().cancelAll();
        RenderService::instance().setRenderer(nullptr);
        GameTest::TearDown();
    }

    // The photo the capture left behind, of one colour and any size.
    void leavePhoto(int width, int height, Color4 colour = kPhotoColour) {
        // The cast comes first so that the product is worked out in size_t. At four bytes a pixel,
        // a 640 x 960 photo takes 2457600 bytes.
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = colour.r;
            rgba[i + 1] = colour.g;
            rgba[i + 2] = colour.b;
            rgba[i + 3] = colour.a;
        }
        ASSERT_TRUE(writePng(FileSystem::instance().writablePath("GalleryImageName.png"), rgba, width, height));
    }

    // Gives null when another kind of layer is running, so a test that uses the scene asserts on
    // it first.
    GamePlaySceneSnapShot* openPhoto() {
        runFirst(GamePlaySceneSnapShot::createScene());
        return dynamic_cast<GamePlaySceneSnapShot*>(runningLayer());
    }

    // Must outlast the scene change: the tests read the running class right after it and expect
    // the new scene.
    void afterFade() { advance(0.6); }
    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }
    int effectsNamed(const std::string& name) {
        int n = 0;
        // Each comparison adds 0 or 1. The count goes back to the last clearCalls(), so a test
        // clears the calls before the action it measures.
        for (const AudioCall& c : audio().calls()) n += c.op == "playEffect" && c.sound.name == name;
        return n;
    }
};

// Compares edges with a small tolerance, since a scaled size such as 1000 times 0.96 need not come
// out as exactly 960 in floats.
bool near(Rect a, Rect b) {
    auto close = [](float x, float y) { return std::fabs(x - y) < 0.01f; };
    return close(a.minX(), b.minX()) && close(a.minY(), b.minY()) && close(a.maxX(), b.maxX()) &&
           close(a.maxY(), b.maxY());
}

}  // namespace

// Each axis is scaled by itself: 100 x 1000 needs 6.4 across and 0.96 up, and 1 x 1 needs 640 and
// 960. A scene that kept the proportions would leave bars, which the bounding box and the corner
// pixels would both show.
TEST_F(SnapShotTest, ThePhotoFillsTheWholeScreenWhateverSizeItWasCapturedAt) {
    loom::testing::startOffscreenVideo();
    std::shared_ptr<SdlRenderer> renderer = SdlRenderer::createHeadless(SdlRenderer::Kind::Software);
    ASSERT_NE(renderer, nullptr);
    RenderService::instance().setRenderer(renderer);
    const Size sizes[] = {{640, 960}, {320, 480}, {1280, 720}, {100, 1000}, {1, 1}};
    for (Size size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        leavePhoto(static_cast<int>(size.width), static_cast<int>(size.height));
        GamePlaySceneSnapShot* scene = openPhoto();
        ASSERT_NE(scene, nullptr);
        afterFade();
        EXPECT_TRUE(near(scene->photo()->boundingBox(), Rect(0, 0, 640, 960)));
        // Drawn: every corner and the middle show the photo (the buttons sit at x 84).
        ASSERT_TRUE(RenderService::instance().drawNow());
        std::vector<uint8_t> frame;
        ASSERT_TRUE(renderer->readPixels(frame));
        for (Vec2 p : {Vec2{2, 2}, Vec2{637, 2}, Vec2{2, 957}, Vec2{637, 957}, Vec2{400, 480}}) {
            // Scene coordinates count up from the bottom, while the frame's rows start at the top,
            // so y is turned over. The point (2, 2) is in row 957 and its red byte is at (957 *
            // 640 + 2) * 4 = 2449928.
            size_t at = ((959 - static_cast<size_t>(p.y)) * 640 + static_cast<size_t>(p.x)) * 4;
            Color4 c{frame[at], frame[at + 1], frame[at + 2], frame[at + 3]};
            EXPECT_TRUE(loom::testing::colorNear(c, kPhotoColour)) << p.x << ", " << p.y;
        }
    }
}

TEST_F(SnapShotTest, WithoutAPhotoTheSceneStillComesWithItsButtons) {
    GamePlaySceneSnapShot* scene = openPhoto();
    ASSERT_NE(scene, nullptr);
    // With no picture there is no size to divide by, so the scale must stay at 1 and not become
    // infinite or zero.
    EXPECT_EQ(scene->photo()->texture(), nullptr);
    EXPECT_EQ(scene->photo()->scaleX(), 1.0f);
    EXPECT_EQ(scene->photo()->scaleY(), 1.0f);
    tap(centreOf("replay"));
    afterFade();
    EXPECT_EQ(runningClass(), "GamePlaySceneStage");
}

TEST_F(SnapShotTest, TheButtonsAreFoundByNameWhereverTheLayerPutsThem) {
    leavePhoto(640, 960);
    struct Case {
        const char* name;
        float layerScaleY;  // below 1: shrunk under a banner, from the bottom
        const char* leadsTo;
    } cases[] = {
        {"home", 1.0f, "MainMenu"},
        {"replay", 1.0f, "GamePlaySceneStage"},
        {"home", 0.6f, "MainMenu"},
        {"replay", 0.6f, "GamePlaySceneStage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at layer scale " + std::to_string(c.layerScaleY));
        GamePlaySceneSnapShot* scene = openPhoto();
        ASSERT_NE(scene, nullptr);
        afterFade();
        // With the anchor in the bottom left corner the scale pulls the buttons down: at 0.6, a
        // point at height 500 ends up at 300. A tap aimed at the unscaled place would miss, which
        // is why the centre is looked up after this.
        scene->setAnchor({0.0f, 0.0f});
        scene->setScaleY(c.layerScaleY);
        ImageItem* item = std::string(c.name) == "home" ? scene->homeItem() : scene->replayItem();
        // The name must lead to the very item the scene hands out, not to another node with that
        // name.
        EXPECT_EQ(loom::testing::nodeAtPath(c.name), item);
        tap(centreOf(c.name));
        afterFade();
        EXPECT_EQ(runningClass(), c.leadsTo);
    }
    // The hidden save button has its name too, for a build that offers it.
    GamePlaySceneSnapShot* scene = openPhoto();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(loom::testing::nodeAtPath("save"), scene->saveItem());
}

// The stored values include 9 itself and others that differ from it, so the result cannot depend
// on what was there before.
TEST_F(SnapShotTest, ReplayAlwaysWritesNineAndStartsTheStageLevel) {
    leavePhoto(640, 960);
    for (int stored : {0, 4, 9, 42}) {
        SCOPED_TRACE(stored);
        settings::cLevel.set(stored);
        openPhoto();
        afterFade();
        tap(centreOf("replay"));
        // Read before the fade is over: the tap itself must write the level, ahead of the next
        // scene's entry.
        EXPECT_EQ(settings::cLevel.get(), 9);
        afterFade();
        EXPECT_EQ(runningClass(), "GamePlaySceneStage");
    }
}

TEST_F(SnapShotTest, ASecondHomeTapDuringTheFadeDoesNothing) {
    leavePhoto(640, 960);
    GamePlaySceneSnapShot* scene = openPhoto();
    audio().clearCalls();
    // Worked out once and used for both taps, so the second one lands on the same spot while the
    // scenes are changing.
    Vec2 home = centreOf("home");
    tap(home);
    ASSERT_TRUE(Director::instance().inTransition());
    EXPECT_FALSE(scene->homeItem()->isEnabled());
    advance(0.2);
    tap(home);
    afterFade();
    EXPECT_EQ(runningClass(), "MainMenu");
    EXPECT_EQ(effectsNamed("sounds/selection.mp3"), 1);
    // The class name at the end cannot tell one change of scene from two, so the menu's entries in
    // the trace are counted.
    int menus = 0;
    for (const std::string& line : trace.of("scene")) {
        menus += line.find("\"MainMenu\"") != std::string::npos && line.find("\"enter\"") != std::string::npos;
    }
    EXPECT_EQ(menus, 1);
}

TEST_F(SnapShotTest, TheSaveButtonIsMadeHiddenAndUntappable) {
    GamePlaySceneSnapShot* scene = openPhoto();
    EXPECT_FALSE(scene->saveItem()->isVisible());
    // Asks the menu what lies at the button's own position; a hidden item must not be found there.
    EXPECT_EQ(scene->buttonMenu()->itemAt(scene->saveItem()->position()), nullptr);
}

TEST_F(SnapShotTest, ASaveShowsTheButtonsAgainAndHandsTheHostOnlyAPhotoThatWasWritten) {
    for (bool written : {true, false}) {
        SCOPED_TRACE(written ? "capture written" : "capture failed");
        // Without a renderer there is nothing to capture from, which gives the failing case.
        RenderService::instance().setRenderer(written ? std::make_shared<RecordingRenderer>() : nullptr);
        leavePhoto(640, 960);
        GamePlaySceneSnapShot* scene = openPhoto();
        afterFade();
        clearSent();
        audio().clearCalls();
        // A build that offers the save button: its tap handler.
        scene->eventHandler(scene->saveItem());
        // The buttons are hidden at once so that they stay out of the saved picture, and they have
        // to come back even if the capture fails, or the player would be left without a way out.
        EXPECT_FALSE(scene->buttonMenu()->isVisible());
        EXPECT_EQ(effectsNamed("sounds/camera.mp3"), 1);
        // The capture finishes with the frames, not within the handler, so its outcome can be
        // checked only after these.
        frames(2);
        EXPECT_TRUE(scene->buttonMenu()->isVisible());
        EXPECT_EQ(sentNames(), written ? std::vector<std::string>{"savePhoto"} : std::vector<std::string>{});
        if (written) {
            EXPECT_EQ(sent().front().params, "null");
        }
    }
}
