// Levels 3 and 4 played by the game binary from `--start`, with their autoplay pieces as
// the scripts, and read back from the trace: the timed chains hold within a frame, the
// cuts, seams and the pressed seam end where they should, and each level reaches its
// panel and its next.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/run_game.h"
#include "host/stitching_quiet.h"
#include "host/playthrough.h"
#include "host/trace_reader.h"
#include "levels/stitching/StitchingAutoplay.h"

using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr double kSlack = kFrame + 1e-3;

TraceReader play(const std::string& tag, const std::string& scene, const std::string& script) {
    Played p = playLevel(tag, scene, script);
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    return p.trace;
}

TEST(StitchingPlaythrough, TheDressIsMadeInItsTimesAndLeadsOnToTheShirt) {
    TraceReader trace = play("stitching", "GamePlaySceneStitching", kStitchingAutoplay);
    auto ready = trace.sceneAt("GamePlaySceneStitching");
    ASSERT_TRUE(ready.has_value());
    double r = *ready;
    EXPECT_NEAR(animAt(trace, "inComing_0"), r + 2.0, kSlack);
    EXPECT_NEAR(animAt(trace, "0_inComing"), r + 2.5, kSlack);

    double firstFabricCut = animAt(trace, "0_cut_2");
    EXPECT_NEAR(animAt(trace, "1_inComing"), firstFabricCut + 7.16, kSlack);
    double secondFabricCut = animAt(trace, "1_cut_2");
    EXPECT_NEAR(animAt(trace, "stitchIn_0"), secondFabricCut + 4.83, kSlack);
    double thirdSeam = animAt(trace, "stitching_2");
    EXPECT_NEAR(animAt(trace, "inComing_2", thirdSeam), thirdSeam + 3.16, kSlack);

    // The painting is done on the brush's 246th stroke, with the step's cheer: the brush
    // leaves for 0.3 s, then "endMove"; the panel pops in 1.3 s after the painting.
    double endMove = animAt(trace, "endMove");
    double painted = -1.0;
    for (const TraceEvent& e : trace.find("sound", "file", "treatment_board.mp3")) {
        if (e.t <= endMove) painted = e.t;
    }
    ASSERT_GE(painted, 0.0) << "no cheer before \"endMove\"";
    EXPECT_NEAR(endMove, painted + 0.3, kSlack);
    EXPECT_NEAR(animAt(trace, "popInLevel"), painted + 1.3, kSlack);
    EXPECT_EQ(trace.find("anim", "name", "inComing_3").size(), 1u);
    // Each cut ran once, each for its own tap.
    for (const char* cut : {"0_cut_0", "0_cut_1", "0_cut_2", "1_cut_0", "1_cut_1", "1_cut_2"}) {
        EXPECT_EQ(trace.find("anim", "name", cut).size(), 1u) << cut;
    }
    EXPECT_TRUE(trace.sceneAt("GamePlaySceneStitchingB").has_value());
    EXPECT_TRUE(trace.find("log", "level", "warning").empty());
}

// Touches that do nothing on the dress's bench.
const QuietTouch kQuietDress[] = {
    {"a step button before the steps begin", "wait 3.6", 1, "wait 3.3\n", "tap @btns/btn_0"},
    {"a later step button before the steps begin", "wait 3.6", 1, "wait 3.3\n", "tap @btns/btn_1"},
    {"the spray button again", "wait 5.1", 1, "wait 1\n", "tap @btns/btn_0"},
    {"the popup during a cut", "wait 5.1", 2, "wait 2\n", "tap @stitchPop"},
    {"the popup during the last cut of the second fabric", "# three seams of 1.66 s each", 1, "wait 1\n",
     "tap @stitchPop"},
    {"the popup during a seam", "wait 1.7", 1, "wait 0.5\n", "tap @stitchPop", false, 4.0},
    {"the tick before the first swatch", "tap @btns/color_2", 1, "", "tap @btns/tickBtn"},
    {"the tick again after a tap inside its scale-in", "wait 0.3", 3, "tap @btns/tickBtn\n", "tap @btns/tickBtn"},
    {"the brush within 1 s of a paint", "wait 1.1", 1, "wait 0.5\n", "tap @btns/brush", true},
    {"another pot within 1 s of a paint", "wait 1.1", 1, "wait 0.5\n", "tap @btns/brush_0", true},
    {"the popup within 1 s of a paint", "wait 1.1", 1, "wait 0.8\n", "tap @stitchPop", true},
};

TEST(StitchingPlaythrough, TouchesThatDoNothingOnTheDress) {
    for (const QuietTouch& c : kQuietDress) expectQuiet(c, "GamePlaySceneStitching", kStitchingAutoplay);
}

TEST(StitchingPlaythrough, HomeAndNextWorkBeforeTheSteps) {
    struct Case {
        const char* probe;
        const char* scene;
    };
    for (const Case c : {Case{"tap 60 860", "GamePlaySceneSelection"}, Case{"tap 580 860", "GamePlaySceneStitchingB"}}) {
        SCOPED_TRACE(c.probe);
        std::string script = "until GamePlaySceneStitching ready within 5\nwait 3.3\n" + std::string(c.probe) +
                             "\nuntil " + c.scene + " ready within 5\n";
        TraceReader trace = playScript("stitching-early", "GamePlaySceneStitching", script);
        auto ready = trace.sceneAt("GamePlaySceneStitching");
        auto left = trace.sceneAt(c.scene);
        ASSERT_TRUE(ready.has_value());
        ASSERT_TRUE(left.has_value());
        EXPECT_LT(*left - *ready, 3.5 + 1.0) << "left at once, not after the steps";
        EXPECT_FALSE(trace.soundAt("spray.mp3").has_value());
    }
}

}  // namespace
