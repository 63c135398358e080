// Levels 3 and 4 played by the game binary from `--start`, with their autoplay pieces as
// the scripts, and read back from the trace: the timed chains hold within a frame, the
// cuts, seams and the pressed seam end where they should, and each level reaches its
// panel and its next.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "host/run_game.h"
#include "host/trace_reader.h"
#include "levels/stitching-b/StitchingBAutoplay.h"
#include "levels/stitching/StitchingAutoplay.h"

using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr double kSlack = kFrame + 1e-3;

double animAt(const TraceReader& trace, const std::string& name, double from = 0.0) {
    auto e = trace.first("anim", "name", name, from);
    EXPECT_TRUE(e.has_value()) << "no \"" << name << "\" after " << from;
    return e ? e->t : -1000.0;
}

TraceReader play(const std::string& tag, const std::string& scene, const std::string& script) {
    std::string dir = scratchDir(tag);
    writeFile(dir + "/play.script", script);
    GameRun run = runGame({"--headless", "--start", scene, "--data-dir", dir + "/data", "--script", dir + "/play.script",
                           "--trace", dir + "/trace.jsonl"});
    EXPECT_EQ(run.status, 0) << run.err;
    TraceReader trace(readFile(dir + "/trace.jsonl"));
    std::filesystem::remove_all(dir);
    return trace;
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

    // The painting is done 0.3 s before "endMove"; the panel pops in 1 s after it.
    double endMove = animAt(trace, "endMove");
    EXPECT_NEAR(animAt(trace, "popInLevel"), endMove + 1.0, kSlack);
    EXPECT_EQ(trace.find("anim", "name", "inComing_3").size(), 1u);
    // Each cut ran once, each for its own tap.
    for (const char* cut : {"0_cut_0", "0_cut_1", "0_cut_2", "1_cut_0", "1_cut_1", "1_cut_2"}) {
        EXPECT_EQ(trace.find("anim", "name", cut).size(), 1u) << cut;
    }
    EXPECT_TRUE(trace.sceneAt("GamePlaySceneStitchingB").has_value());
    EXPECT_TRUE(trace.find("log", "level", "warning").empty());
}

// The shirt's seam in two presses, the second held with small moves, so the seam ends
// at the first move past frame 2334.
std::string shirtScript() {
    std::string script = kStitchingBAutoplay;
    const std::string pressed = "down @stitchPop\nwait 2\nup @stitchPop\nwait 1\ndown @stitchPop\nwait 2.1\nup @stitchPop\n";
    const std::string held =
        "down @stitchPop\nwait 2\nup @stitchPop\nwait 1\ndown @stitchPop\nwiggle @stitchPop 70\nup @stitchPop\n";
    size_t at = script.find(pressed);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) script.replace(at, pressed.size(), held);
    return script;
}

TEST(StitchingPlaythrough, TheShirtSeamRunsOnlyWhilePressedAndTheTickEndsTheLevel) {
    TraceReader trace = play("stitching-b", "GamePlaySceneStitchingB", shirtScript());
    auto ready = trace.sceneAt("GamePlaySceneStitchingB");
    ASSERT_TRUE(ready.has_value());
    EXPECT_NEAR(animAt(trace, "inComing_0"), *ready + 2.0, kSlack);

    double begun = animAt(trace, "stitching");
    double sewn = animAt(trace, "stitchOut");
    auto ups = trace.find("touch", "phase", "up", begun);
    auto downs = trace.find("touch", "phase", "down", begun + kFrame);
    ASSERT_FALSE(ups.empty());
    ASSERT_FALSE(downs.empty());
    double firstLift = ups.front().t;
    double secondPress = downs.front().t;
    // "stitchOut" comes during the second press, not at its lift.
    auto secondLift = trace.first("touch", "phase", "up", secondPress);
    ASSERT_TRUE(secondLift.has_value());
    EXPECT_LT(sewn, secondLift->t);
    // Frames 2100 to 2335 at 60 fps of pressing in all.
    double pressed = (firstLift - begun) + (sewn - secondPress);
    EXPECT_NEAR(pressed, (2335 - 2100) / 60.0, kSlack);
    EXPECT_NEAR(animAt(trace, "inComing_1", sewn), sewn + 2.0, kSlack);

    auto tick = trace.soundAt("when-wear-dress.mp3");
    ASSERT_TRUE(tick.has_value());
    EXPECT_NEAR(animAt(trace, "popInLevel"), *tick + 1.0, kSlack);
    EXPECT_TRUE(trace.sceneAt("GamePlaySceneJeweleryMaking").has_value());
}

}  // namespace
