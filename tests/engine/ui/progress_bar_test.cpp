/*
 * Checks which part of an image a bar shows for a percentage, and how a timed fill moves that
 * percentage. The table reads the computed rectangle straight from the bar, while the fixture's
 * tests put a bar on the stage, visit the tree into a draw list and compare the resulting quads.
 * The two views count height differently: the rectangle starts at the bottom of the bar, the
 * texture source at its top row. The fill tests advance the clock and read the percentage back.
 */
#include "engine/render/draw_list.h"
#include "engine/ui/progress_bar.h"
#include "support/input_fixture.h"

using namespace loom;
using loom::testing::InputTest;
using loom::testing::registerTexture;

namespace {

// The rate picks the axis that shrinks and the midpoint places what is left. For 25 percent from
// the right, the width is 200 x 0.25 = 50 and the start is 1 x (200 - 50) = 150.
struct Fill {
    const char* title;
    Vec2 midpoint;
    Vec2 rate;
    float percent;
    Rect shown;  // of a 200 x 20 bar, in its own space
};

void PrintTo(const Fill& f, std::ostream* os) { *os << f.title; }

}  // namespace

class ProgressBarFill : public InputTest, public ::testing::WithParamInterface<Fill> {};

TEST_P(ProgressBarFill, ShowsThePartOfTheImageThePercentageAsks) {
    registerTexture("bar.png", 200, 20);
    ProgressBar* bar = ProgressBar::create("bar.png");
    bar->setMidpoint(GetParam().midpoint);
    bar->setChangeRate(GetParam().rate);
    bar->setPercentage(GetParam().percent);
    EXPECT_EQ(bar->visibleRect(), GetParam().shown);
}

// An axis with rate 0 keeps its full length, so even the empty bar has height 20. At 150 percent
// the width stops at 200.
INSTANTIATE_TEST_SUITE_P(
    ProgressBar, ProgressBarFill,
    ::testing::Values(Fill{"EmptyLeftToRightShowsNothing", {0, 0.5f}, {1, 0}, 0, {0, 0, 0, 20}},
                      Fill{"HalfLeftToRightShowsTheLeftHalf", {0, 0.5f}, {1, 0}, 50, {0, 0, 100, 20}},
                      Fill{"AQuarterRightToLeftShowsTheRightQuarter", {1, 0.5f}, {1, 0}, 25, {150, 0, 50, 20}},
                      Fill{"HalfFromTheMiddleShowsTheMiddleHalf", {0.5f, 0.5f}, {1, 0}, 50, {50, 0, 100, 20}},
                      Fill{"HalfUpwardsShowsTheBottomHalfAtFullWidth", {0, 0}, {0, 1}, 50, {0, 0, 200, 10}},
                      Fill{"PercentagesAboveAHundredShowTheWholeBar", {0, 0.5f}, {1, 0}, 150, {0, 0, 200, 20}}),
    [](const ::testing::TestParamInfo<Fill>& p) { return std::string(p.param.title); });

class ProgressBarTest : public InputTest {
protected:
    ProgressBar* barOnStage() {
        registerTexture("Adloading/bar.png", 200, 20);
        ProgressBar* bar = ProgressBar::create("Adloading/bar.png");
        bar->setMidpoint({0, 0.5f});
        bar->setChangeRate({1, 0});
        bar->setPosition({320, 153.6f});
        stage()->addChild(bar, 2);
        return bar;
    }

    // Visits the whole stage into a fresh list, so the quads are in stage coordinates and anything
    // else placed there would be counted too.
    std::vector<Quad> drawn() {
        DrawList list;
        stage()->visit(list, Affine::identity(), 1.0f);
        return list.quads();
    }
};

TEST_F(ProgressBarTest, DrawsTheShownPartOfTheTextureWhereItLies) {
    ProgressBar* bar = barOnStage();
    bar->setPosition({320, 480});
    // A new bar stands at 0 percent and must add no quad at all, not one of zero width.
    EXPECT_TRUE(drawn().empty());

    bar->setPercentage(50);
    auto quads = drawn();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].source, Rect(0, 0, 100, 20));
    // The full bar covers x 220..420 and y 470..490 about (320, 480); half of it ends at x 320.
    // Corners 0 and 2 are opposite each other.
    EXPECT_EQ(quads[0].corners[0], Vec2(220, 470));
    EXPECT_EQ(quads[0].corners[2], Vec2(320, 490));

    // Growing upwards shows the texture's bottom rows (rows run top to bottom).
    bar->setMidpoint({0, 0});
    bar->setChangeRate({0, 1});
    bar->setPercentage(25);
    quads = drawn();
    ASSERT_EQ(quads.size(), 1u);
    // A quarter of 20 rows is 5, so the source starts at row 20 - 5 = 15 while the quad covers y
    // 470..475.
    EXPECT_EQ(quads[0].source, Rect(0, 15, 200, 5));
    EXPECT_EQ(quads[0].corners[0], Vec2(220, 470));
    EXPECT_EQ(quads[0].corners[2], Vec2(420, 475));
}

TEST_F(ProgressBarTest, FillToAHundredAfterAWaitFollowsTheClock) {
    ProgressBar* bar = barOnStage();
    bar->run(new Sequence({new Delay(1.0), new FillTo(5.0, 100.0f)}));
    advance(1.0);
    EXPECT_NEAR(bar->percentage(), 0.0f, 0.01f);
    advance(2.5);
    // One frame of slack: a frame is 100 / 5 / 30 of a percent.
    EXPECT_NEAR(bar->percentage(), 50.0f, 0.7f);
    advance(2.5);
    // No slack here: the fill has to land on its target, not a frame short of it.
    EXPECT_FLOAT_EQ(bar->percentage(), 100.0f);
}

TEST_F(ProgressBarTest, FillStartsFromWhereTheBarStands) {
    ProgressBar* bar = barOnStage();
    bar->setPercentage(20);
    bar->run(new FillTo(2.0, 60.0f));
    advance(1.0);
    // Halfway from 20 to 60 is 40; a fill that started at 0 would read 30.
    EXPECT_NEAR(bar->percentage(), 40.0f, 0.01f);
    advance(1.0);
    EXPECT_FLOAT_EQ(bar->percentage(), 60.0f);
}

TEST_F(ProgressBarTest, AMissingImageGivesABarThatDrawsNothing) {
    ProgressBar* bar = ProgressBar::create("Adloading/none.png");
    // Set to full so that the empty drawing can only come from the missing image.
    bar->setPercentage(100);
    stage()->addChild(bar);
    EXPECT_EQ(bar->contentSize(), Size());
    EXPECT_TRUE(drawn().empty());
}
