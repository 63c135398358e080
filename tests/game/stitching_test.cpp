// Levels 3 and 4 played in the process on the virtual clock: the iron's 246th stroke
// across a lift and a cancel, touches that must do nothing, a pot pick that is the whole
// touch, and the shirt's tabs and grid.

#include <gtest/gtest.h>

#include <string>

#include "engine/render/sprite.h"
#include "game/support/game_fixture.h"
#include "game/support/level_touch.h"
#include "levels/stitching-b/GamePlaySceneStitchingB.h"
#include "levels/stitching/GamePlaySceneStitching.h"

using namespace loom;
using namespace loom::testing;

namespace {

std::string button(int n) { return "btns/btn_" + std::to_string(n); }

template <typename Level>
class Bench : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        runFirst(Level::createScene());
        level_ = dynamic_cast<Level*>(runningLayer());
        ASSERT_NE(level_, nullptr);
        entered_ = now();
    }
    Level& level() { return *level_; }
    void stepsReady() { advance(3.6); }
    void tapAt(const std::string& path) { tap(centreOf(path)); }
    // n strokes over the popup with the finger down, alternating 4 points left and right.
    void strokes(int n) {
        Vec2 pop = centreOf("stitchPop");
        for (int i = 0; i < n; ++i) touch(1, pop + Vec2{i % 2 == 0 ? -4.0f : 4.0f, 0.0f});
    }
    void sprayed() {
        stepsReady();
        tapAt(button(0));
        advance(5.1);
    }
    Level* level_ = nullptr;
    double entered_ = 0.0;
};

using DressBench = Bench<GamePlaySceneStitching>;
using ShirtBench = Bench<GamePlaySceneStitchingB>;

TEST_F(DressBench, TheIronFinishesOnThe246thStrokeAcrossALiftAndACancel) {
    sprayed();
    ASSERT_TRUE(level().isEnabled(1));
    touch(0, centreOf(button(1)));
    strokes(100);
    touch(2, centreOf("stitchPop"));
    advance(0.3);
    touch(0, centreOf(button(1)));
    strokes(100);
    touch(3, centreOf("stitchPop"));
    advance(0.3);
    EXPECT_EQ(level().wrinkle(0)->opacity(), 55);
    EXPECT_TRUE(level().isEnabled(1)) << "a lift keeps the step";
    touch(0, centreOf(button(1)));
    strokes(45);
    EXPECT_TRUE(level().isHeld(1)) << "done on the 245th stroke";
    strokes(1);
    EXPECT_FALSE(level().isHeld(1));
    EXPECT_EQ(level().wrinkle(0)->opacity(), 0);
    touch(2, centreOf("stitchPop"));
    advance(0.3);
    EXPECT_TRUE(level().isEnabled(2));
}

TEST_F(DressBench, StepButtonsWaitForTheIntroAndASprayButtonWorksOnce) {
    advance(3.3);
    tapAt(button(0));
    EXPECT_FALSE(level().stepsStarted());
    advance(0.3);
    tapAt(button(0));
    EXPECT_FALSE(level().isEnabled(0));
    int sprays = timesPlayed(audio(), "spray.mp3");
    advance(1.0);
    tapAt(button(0));
    advance(0.6);
    EXPECT_EQ(timesPlayed(audio(), "spray.mp3"), sprays + 1) << "the spray button reacts once";
}

TEST_F(ShirtBench, ThumbnailsAndPageButtonsDoNothingBeforeTheFirstTab) {
    sprayed();
    level().thumbnail(7)->setVisible(true);
    tapAt("btns/color_7");
    tapAt("btns/next");
    EXPECT_FALSE(level().gridOpen());
    EXPECT_FALSE(level().secondPage());
    EXPECT_FALSE(level().target(0)->isVisible());
}

}  // namespace
