// Level 6 played by the game binary from its start (--start GamePlaySceneSpa) with the
// level's autoplay piece, read back from the trace: the shelf comes in 2 s after the
// fade, every tool's chain runs at its times after the action that ends the step before,
// a tap before the gate opens is refused, and the panel's next leads into level 7.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/run_game.h"
#include "host/playthrough.h"
#include "host/trace_reader.h"
#include "levels/spa/SpaAutoplay.h"

using namespace loom::testing;

namespace {

// One frame at 30 frames a second, about 0.033 s, is the tolerance for the times read from the
// trace.
constexpr double kFrame = 1.0 / 30.0;

// Animations are looked up by file as well as by name, because names repeat: both the shelf and
// the girl have one called "ready".
const char* const kShelf = "spaBtn.csb";
const char* const kGirl = "g_spa.csb";
const char* const kRoom = "spa.csb";

// A tap on her face at R + 2.3 s, before the gate opens, then the whole treatment.
std::string script() { return std::string("until GamePlaySceneSpa ready within 5\nwait 2.3\ntap @touchLoc\n") + kSpaAutoplay; }

// The tests only read the trace of one finished run. A step's time is found by searching from the
// event before it, then compared with the level's timing by expectAfter.
class SpaPlaythrough : public LevelPlaythrough {
protected:
    // The test framework calls this once before the suite's first test, so the binary plays the
    // level a single time and no test depends on another having run.
    static void SetUpTestSuite() { playOnce("spa", "GamePlaySceneSpa", script()); }
    // Finds the first matching sound from `from` on. rfind with position 0 can match only at the
    // start of the name, which makes this a prefix test; it serves for sounds such as
    // sounds/success_ whose ending is not fixed.
    static std::optional<double> soundStartingWith(const std::string& prefix, double from) {
        for (const TraceEvent& e : trace().find("sound", "", "", from)) {
            if (e.get("file").rfind(prefix, 0) == 0) return e.t;
        }
        // An empty result lets expectAfter report the step as never having happened.
        return std::nullopt;
    }
    // `when` is `seconds` after `from`, within a frame; returns it for the next step.
    static double expectAfter(std::optional<double> from, std::optional<double> when, double seconds, const char* what) {
        // Neither expectation ends the test. When a time is missing the function returns the start
        // time, or 0 without one, so the later steps are still checked and reported.
        EXPECT_TRUE(from.has_value()) << what << ": the step before is missing";
        EXPECT_TRUE(when.has_value()) << what << " never happened";
        if (!from || !when) return from.value_or(0.0);
        // The extra 1e-6 absorbs rounding in the subtraction, so an event exactly one frame off
        // still passes.
        EXPECT_NEAR(*when - *from, seconds, kFrame + 1e-6) << what;
        return *when;
    }

};

}  // namespace

TEST_F(SpaPlaythrough, RunsFromTheFadeToTheHairStyleLevel) {
    EXPECT_EQ(run().status, 0) << run().err;
    EXPECT_EQ(trace().badLines(), 0);
    EXPECT_TRUE(trace().sceneAt("GamePlaySceneHairStyle").has_value());
    // The panel's next starts level 7 and records it.
    EXPECT_FALSE(trace().find("store", "key", "cLevel").empty());
    // The key may be written more than once in a run, so the last write is the one examined.
    EXPECT_NE(trace().find("store", "key", "cLevel").back().line.find("\"value\":7"), std::string::npos);
}

TEST_F(SpaPlaythrough, TheShelfComesInTwoSecondsAfterTheFadeAndTheBrushAtFive) {
    auto r = trace().sceneAt("GamePlaySceneSpa");
    expectAfter(r, trace().soundAt("play_5.mp3"), 0.0, "the voice-over");
    expectAfter(r, animAt(kShelf, "inComing_0", 0), 2.0, "the shelf");
    // The search starts at the scene's ready time, so a jump sound from before it is not counted.
    expectAfter(r, trace().soundAt("jump_0.mp3", r.value_or(0)), 2.0, "the shelf's jump");
    expectAfter(r, animAt(kShelf, "ready_0", 0), 5.0, "the brush");
}

TEST_F(SpaPlaythrough, ATapBeforeTheGateOpensIsRefused) {
    auto r = trace().sceneAt("GamePlaySceneSpa");
    ASSERT_TRUE(r.has_value());
    // The first touch-down is the extra tap that script() puts in front of the autoplay piece; the
    // second is the piece's own first tap.
    auto downs = trace().find("touch", "phase", "down", *r);
    ASSERT_FALSE(downs.empty());
    // The script waits 2.3 s from the ready event before it taps, so the refusal is tied to that
    // moment and not to some later touch.
    EXPECT_NEAR(downs.front().t - *r, 2.3, kFrame + 1e-6);
    EXPECT_NE(downs.front().line.find("\"claimed\":false"), std::string::npos);
    EXPECT_NE(downs[1].line.find("\"claimed\":true"), std::string::npos);
}

TEST_F(SpaPlaythrough, FaceToolsRunAtTheirTimesAfterTheActionThatEndsTheStepBefore) {
    double mask = trace().soundAt("mask-apply.mp3").value_or(0);
    expectAfter(mask, animAt(kShelf, "ready_1", mask), 0.2, "mask: ready_1");

    // Each search starts at the event that opens its chain. A name that recurs in the run, such as
    // the success_ sounds, then gives this step's occurrence and not an earlier one.
    auto shower = animAt(kShelf, "shower", mask);
    expectAfter(shower, trace().soundAt("shower.mp3", shower.value_or(0)), 0.6, "shower.mp3");
    expectAfter(shower, soundStartingWith("sounds/success_", shower.value_or(0)), 4.6, "the shower's chord");
    expectAfter(shower, animAt(kGirl, "breathing", shower.value_or(0)), 4.6, "breathing after the shower");
    expectAfter(shower, animAt(kShelf, "ready_2", shower.value_or(0)), 4.66, "ready_2");

    // The towel sound marks the pick-up, not the end of the step. The first success chord after it
    // ends the step, and the times below count from that chord.
    auto towelPicked = trace().soundAt("towel.mp3");
    auto towel = soundStartingWith("sounds/success_", towelPicked.value_or(0));
    expectAfter(towel, animAt(kGirl, "onMaskApply", towel.value_or(0)), 0.2, "towel: onMaskApply");
    expectAfter(towel, animAt(kShelf, "inComing_1", towel.value_or(0)), 2.0, "towel: inComing_1");
    expectAfter(towel, animAt(kShelf, "ready_3", towel.value_or(0)), 2.5, "towel: ready_3");

    auto tweezers = animAt(kGirl, "eyeBro_0", 0);
    expectAfter(tweezers, trace().soundAt("tweezer.mp3", tweezers.value_or(0)), 1.0, "tweezer.mp3");
    expectAfter(tweezers, animAt(kGirl, "ready", tweezers.value_or(0)), 2.0, "girl ready");

    auto pluck = animAt(kGirl, "eyeBro_1", 0);
    // tweezer.mp3 also belongs to the step before, so this search must start at eyeBro_1 to find
    // the second one.
    expectAfter(pluck, trace().soundAt("tweezer.mp3", pluck.value_or(0)), 1.0, "pluck: tweezer.mp3");
    expectAfter(pluck, animAt(kShelf, "ready_4", pluck.value_or(0)), 2.0, "pluck: ready_4");
    expectAfter(pluck, soundStartingWith("sounds/success_", pluck.value_or(0)), 2.0, "pluck: chord");

    auto cucumber = animAt(kGirl, "cucumberOn", 0);
    expectAfter(cucumber, animAt(kRoom, "timer", cucumber.value_or(0)), 0.0, "cucumber: timer");
    // Starting a frame late passes over a sound played in the same frame as cucumberOn, which
    // would otherwise be taken for the one due 5 s later.
    expectAfter(cucumber, trace().soundAt("decoration-apply.mp3", cucumber.value_or(0) + kFrame), 5.0,
                "cucumber: decoration-apply.mp3");
    expectAfter(cucumber, animAt(kShelf, "inComing_2", cucumber.value_or(0)), 6.8, "cucumber: inComing_2");
    expectAfter(cucumber, animAt(kShelf, "ready_5", cucumber.value_or(0)), 7.46, "cucumber: ready_5");
    expectAfter(cucumber, trace().soundAt("pimples-remove.mp3", cucumber.value_or(0)), 7.46, "pimples-remove.mp3");

    auto pimple = animAt(kGirl, "pimpleClick", 0);
    // The returned time of the first cut is where the search for the second begins, one frame on,
    // or the same event would be found again. With the click at 10.0, the first cut is at 10.5,
    // the search starts at 10.533 and the second cut is due at 11.0.
    double cut = expectAfter(pimple, trace().soundAt("Nails-cutter.mp3", pimple.value_or(0)), 0.5, "first cut");
    expectAfter(pimple, trace().soundAt("Nails-cutter.mp3", cut + kFrame), 1.0, "second cut");
    expectAfter(pimple, animAt(kShelf, "ready_6", pimple.value_or(0)), 3.0, "pimple: ready_6");
}

TEST_F(SpaPlaythrough, SprayWaxAndPolishRunAtTheirTimesAndThePanelFollows) {
    auto spray = animAt(kShelf, "click_0", 0);
    expectAfter(spray, animAt(kShelf, "ready", spray.value_or(0)), 2.66, "spray: bottle ready");

    auto bottle = animAt(kShelf, "click_1", 0);
    // The three times all count from click_1 and not from one another, so the frame of tolerance
    // does not add up along the chain.
    expectAfter(bottle, animAt(kShelf, "inComing_3", bottle.value_or(0)), 2.66, "bottle: inComing_3");
    expectAfter(bottle, animAt(kShelf, "ready_7", bottle.value_or(0)), 3.16, "bottle: ready_7");
    expectAfter(bottle, trace().soundAt("wax-apply.mp3", bottle.value_or(0)), 3.49, "wax-apply.mp3");

    // Two searches in one: the rubbing sound places the step in the trace, and the first success
    // chord after it is the moment the paste is done.
    auto paste = soundStartingWith("sounds/success_", trace().soundAt("rubbing-sound.mp3").value_or(0));
    expectAfter(paste, animAt(kShelf, "pasteDone", paste.value_or(0)), 0.2, "paste: pasteDone");
    expectAfter(paste, animAt(kRoom, "timer", paste.value_or(0)), 1.2, "paste: timer");
    expectAfter(paste, trace().soundAt("tick-sound.mp3", paste.value_or(0)), 1.2, "tick-sound.mp3");
    // The timer and its ticking start together at 1.2 s, and the strip is ready 4.33 s after them.
    expectAfter(paste, animAt(kShelf, "stripReady", paste.value_or(0)), 5.53, "stripReady");

    auto strip = animAt(kShelf, "stripDown", 0);
    expectAfter(strip, soundStartingWith("sounds/success_", strip.value_or(0)), 1.66, "strip: chord");
    expectAfter(strip, animAt(kShelf, "ready_8", strip.value_or(0)), 1.86, "strip: ready_8");

    // The strip step ends with a chord of the same prefix, so the polish chord is looked for only
    // from the brush sound on.
    auto polishPicked = trace().soundAt("nail-polish-brush.mp3", strip.value_or(0));
    auto polish = soundStartingWith("sounds/success_", polishPicked.value_or(0));
    expectAfter(polish, animAt(kShelf, "done", polish.value_or(0)), 0.2, "polish: done");
    expectAfter(polish, animAt(kGirl, "greating", polish.value_or(0)), 1.53, "greating");
    expectAfter(polish, animAt("hearts.csb", "ani", polish.value_or(0)), 2.86, "hearts");
    expectAfter(polish, animAt("sceneEnd_0.csb", "popInLevel", polish.value_or(0)), 5.86, "the panel");
    // The congratulation comes 0.3 s after the panel, at 5.86 + 0.3 = 6.16.
    expectAfter(polish, trace().soundAt("congratulation.mp3", polish.value_or(0)), 6.16, "congratulation.mp3");
}
