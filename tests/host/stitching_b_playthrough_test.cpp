// Level 4 played by the game binary from `--start`, with its autoplay piece as the script,
// and read back from the trace: the seam that runs only while pressed, its end during a
// press, the tabs 2 s later, the panel 1 s after the tick, and the touches that must do
// nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/run_game.h"
#include "host/playthrough.h"
#include "host/stitching_quiet.h"
#include "host/trace_reader.h"
#include "levels/stitching-b/StitchingBAutoplay.h"

using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr double kSlack = kFrame + 1e-3;


TraceReader play(const std::string& tag, const std::string& scene, const std::string& script) {
    return playScript(tag, scene, script);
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

TEST(StitchingBPlaythrough, TheShirtSeamRunsOnlyWhilePressedAndTheTickEndsTheLevel) {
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

// Touches that do nothing on the shirt's bench.
const QuietTouch kQuietShirt[] = {
    {"a thumbnail during the spray", "wait 5.1", 1, "wait 1\n", "tap @btns/color_7"},
    {"a page button before the first tab", "tap @btns/btn_3", 1, "", "tap @btns/next"},
    {"the other page button before the first tab", "tap @btns/btn_3", 1, "", "tap @btns/back"},
    {"a thumbnail before the first tab", "tap @btns/btn_3", 1, "", "tap @btns/color_1"},
    {"another tab in the tab's busy", "wait 1.1", 1, "", "tap @btns/btn_4", true},
    {"the same tab in its busy", "wait 1.1", 1, "wait 0.3\n", "tap @btns/btn_3", true},
    {"a tab while the item flies", "wait 1.8", 1, "wait 0.2\n", "tap @btns/btn_4", true},
    {"a tab just after the landing", "wait 1.8", 1, "wait 0.9\n", "tap @btns/btn_4", true},
    {"the tick with every tab opened but no item since", "tap @btns/color_2", 1, "", "tap @btns/tickBtn"},
};

TEST(StitchingBPlaythrough, TouchesThatDoNothingOnTheShirt) {
    for (const QuietTouch& c : kQuietShirt) expectQuiet(c, "GamePlaySceneStitchingB", kStitchingBAutoplay);
}

}  // namespace
