// Level 10 played by the game binary (started at the stage), with the level's autoplay
// piece as its script, and read back from the trace: the intro, each item's flight
// behind the gate, every step at its time after the one before, the game-end panel,
// its photo, the photo scene, and the photo scene's replay starting the stage once.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/playthrough.h"
#include "host/trace_reader.h"
#include "levels/stage/StageAutoplay.h"

using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;
// Times may be off by one frame; the 1e-6 keeps rounding from failing an event exactly a frame
// away.
constexpr double kSlack = kFrame + 1e-6;

// Replaces the first occurrence only. If `from` is absent the expectation fails and the text comes
// back unchanged, so a change to the autoplay piece shows up as a failure and not as a run that
// silently lacks the edit.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "the piece no longer has: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The level's own piece, with a tap half a second too early for the gate and the photo
// scene left by its replay instead of its home.
std::string playthroughScript() {
    std::string script = kStageAutoplay;
    // The waits still add up to the piece's own: 2.3 + 0.3 = 2.6. The early tap is extra, and the
    // one meant to be accepted keeps its time.
    script = replaced(script, "wait 2.6\ntap @btn0\n", "wait 2.3\ntap @btn0\nwait 0.3\ntap @btn0\n");
    // The log line leaves a note in the trace from which the last test starts its searches. The
    // final second of waiting gives a second start of the stage time to appear in the trace.
    script = replaced(script, "tap @home\nuntil MainMenu ready within 5\n",
                      "log replay\ntap @replay\nuntil GamePlaySceneStage ready within 5\nwait 1\n");
    return script;
}

// The tests share the trace of one run and only read it. They take an anchor event from it, then
// pass expectAt the absolute time at which each following event is due.
class StagePlaythrough : public LevelPlaythrough {
protected:
    static void SetUpTestSuite() { playOnce("stage", "GamePlaySceneStage", playthroughScript()); }

    // The first animation of the stage's root (or `file`) named `name` from `from` on.
    static std::optional<double> anim(const std::string& name, double from = 0.0,
                                      const std::string& file = "stage.csb") {
        // The file comes last here, unlike in animAt, so that it can default to the stage's root.
        return animAt(file, name, from);
    }
    static std::optional<double> sound(const std::string& file, double from = 0.0) {
        return trace().soundAt(file, from);
    }
    static std::optional<double> soundStartingWith(const std::string& prefix, double from) {
        for (const TraceEvent& e : trace().find("sound", "", "", from)) {
            if (e.get("file").rfind(prefix, 0) == 0) return e.t;
        }
        return std::nullopt;
    }
    // When the gate was written `value` ("true"/"false"), from `from` on.
    static std::optional<double> gate(bool open, double from) {
        // Both opening and closing are writes of touchState. Writes of the other value are passed
        // over, so asking for the opening after a pick skips the closing at take-off.
        for (const TraceEvent& e : trace().find("store", "key", "touchState", from)) {
            if (e.line.find(open ? "\"value\":true" : "\"value\":false") != std::string::npos) return e.t;
        }
        return std::nullopt;
    }
    static void expectAt(const std::optional<double>& t, double expected, const std::string& what) {
        // A failed assertion in a helper returns from the helper only: the calling test goes on
        // and checks its remaining events.
        ASSERT_TRUE(t.has_value()) << what << " never happened";
        EXPECT_NEAR(*t, expected, kSlack) << what;
    }
};

}  // namespace

TEST_F(StagePlaythrough, RunsToThePhotoSceneAndBackWithNothingMissing) {
    EXPECT_EQ(run().status, 0) << run().err;
    EXPECT_EQ(trace().badLines(), 0);
    // Anything the binary reports as missing on its error stream fails the run, even with an exit
    // status of 0.
    EXPECT_EQ(run().err.find("missing"), std::string::npos) << run().err;
}

TEST_F(StagePlaythrough, TheIntroAndTheGateFollowTheEntryTransition) {
    auto ready = trace().sceneAt("GamePlaySceneStage");
    // Every time below is an offset from this event, so the test stops without it.
    ASSERT_TRUE(ready);
    double r = *ready;
    expectAt(sound("play_9.mp3", r), r, "the voice-over");
    expectAt(anim("btnIn", r), r + 2.0, "the buttons coming in");
    expectAt(sound("jump_0.mp3", r), r + 2.0, "their jump");
    // The first touch-down came at R + 2.3 and was refused; the next, at R + 2.6, claimed.
    auto downs = trace().find("touch", "phase", "down", r);
    ASSERT_GE(downs.size(), 2u);
    EXPECT_NE(downs[0].line.find("\"claimed\":false"), std::string::npos) << downs[0].line;
    // The two taps lie on either side of the gate's opening at R + 2.5: 2.3 is 0.2 s too early and
    // 2.6 is 0.1 s past it.
    EXPECT_LT(downs[0].t, r + 2.5);
    EXPECT_GE(downs[1].t, r + 2.5);
    EXPECT_NE(downs[1].line.find("\"claimed\":true"), std::string::npos) << downs[1].line;
}

TEST_F(StagePlaythrough, EachPickFliesBehindTheGateAndCheersOnLanding) {
    // applyItem.mp3 marks each pick. Exactly four are required, so a pick that was refused or one
    // that counted twice fails here.
    auto picks = trace().find("sound", "file", "applyItem.mp3");
    ASSERT_EQ(picks.size(), 4u);
    for (const TraceEvent& p : picks) {
        double t = p.t;
        // The voice line and the click belong to the same moment as the pick but may be stamped
        // slightly before it, so both searches start a frame early.
        expectAt(soundStartingWith("sounds/jewelry-making/speaking/", t - kFrame), t, "the pick's voice line");
        expectAt(sound("pick.mp3", t - kFrame), t, "the pick's click");
        expectAt(gate(false, t), t, "the gate closing at take-off");
        expectAt(sound("treatment_board.mp3", t), t + 0.7, "the landing's chord");
        expectAt(soundStartingWith("sounds/success_", t), t + 0.7, "the landing's success sound");
        // The gate stays closed for half a second beyond the landing. For a pick at 20.0 the item
        // lands at 20.7 and the gate opens at 21.2.
        expectAt(gate(true, t), t + 1.2, "the gate opening after the landing");
    }
}

TEST_F(StagePlaythrough, TheTickAndTheRingsOpenEachStepAtItsTime) {
    auto tick = anim("btnOut");
    ASSERT_TRUE(tick);
    double t = *tick;
    expectAt(sound("jump_1.mp3", t), t, "the tick's jump");
    expectAt(anim("ringCome", t), t + 1.0, "the rings");
    expectAt(anim("boyHnadCome", t), t + 2.0, "the boy's hand");
    expectAt(anim("boyHandIndi", t), t + 3.0, "the boy's hint");

    // Both rings make the same sound, so their order in the trace tells them apart, and the count
    // must be right before either is indexed.
    auto wearings = trace().find("sound", "file", "when-wear-ring.mp3");
    ASSERT_EQ(wearings.size(), 2u);
    double first = wearings[0].t;
    expectAt(soundStartingWith("sounds/success_", first), first, "ring 1's success");
    expectAt(soundStartingWith("sounds/mu_", first), first, "ring 1's sting");
    expectAt(sound("treatment_board.mp3", first), first + 0.5, "ring 1's chord");
    expectAt(anim("girlHandCome", first), first + 1.0, "the girl's hand");
    expectAt(anim("girlHandIndi", first), first + 2.0, "the girl's hint");

    double second = wearings[1].t;
    // The second ring has its own sequel: the ceremony sound at 0.5 s, where the first ring had
    // the chord, and then the rings leave.
    expectAt(sound("when-ring-ceremony-done.mp3", second), second + 0.5, "the ceremony done");
    expectAt(anim("ringOut", second), second + 2.0, "the rings going");
    expectAt(anim("balloonCome", second), second + 3.0, "the balloon machine");
    auto fill = anim("fill1", second);
    ASSERT_TRUE(fill);
    // Only a lower bound: the first filling has no fixed time, but it must not come before the
    // machine has had a second after its entry at 3.0.
    EXPECT_GE(*fill, second + 4.0 - kSlack) << "the machine filled before it was ready";
}

TEST_F(StagePlaythrough, TheBalloonsAndTheFoodFollowEachOtherAtTheirTimes) {
    auto f1 = anim("fill1");
    auto f2 = anim("fill2");
    auto f3 = anim("fill3");
    // All three fillings must exist before any is dereferenced below.
    ASSERT_TRUE(f1 && f2 && f3);
    // The fillings may be further apart than 2 s but not closer, apart from the slack.
    EXPECT_GE(*f2 - *f1, 2.0 - kSlack);
    EXPECT_GE(*f3 - *f2, 2.0 - kSlack);
    // One pump sound for each filling, so a repeated or ignored tap changes the count.
    EXPECT_EQ(trace().find("sound", "file", "gas-pump.mp3").size(), 3u);
    expectAt(anim("balloonBack", *f3), *f3 + 2.0, "the balloons going");
    expectAt(anim("foodCome", *f3), *f3 + 3.0, "the food");
    expectAt(anim("spoonAnim", *f3), *f3 + 4.0, "the spoon's hint");

    auto spoon = anim("spoonWorking");
    ASSERT_TRUE(spoon);
    expectAt(sound("cake-cut.mp3", *spoon), *spoon, "the cut");
    expectAt(anim("allFoodCome", *spoon), *spoon + 2.0, "all the food");
    expectAt(anim("cakeAnim", *spoon), *spoon + 3.0, "the cake's hint");

    // `bite` is the delay from the start of the eating animation to the bite, and `next` is what
    // starts a second after that bite. The rows are in playing order, each leading to the food of
    // the next, and the last one to the plates leaving.
    const struct {
        const char* eating;
        const char* eater;
        const char* sound;
        double bite;
        const char* next;
    } bites[] = {{"cakeEating", "char_stage.csb", "eat_1.mp3", 1.15, "sandwichAnim"},
                 {"sandwichEating", "char_stage.csb", "eat_1.mp3", 1.0, "burgerAnim"},
                 {"burgerEating", "boy.csb", "eat.mp3", 1.0, "orangeAnim"},
                 {"orangeEating", "boy.csb", "eat.mp3", 1.0, "platesBack"}};
    // For the cake started at 50.0, the bite sound and the eater's animation are due at 51.15, and
    // both the return to breathing and sandwichAnim at 52.15.
    for (const auto& b : bites) {
        auto tap = anim(b.eating);
        ASSERT_TRUE(tap) << b.eating;
        expectAt(sound(b.sound, *tap), *tap + b.bite, std::string(b.eating) + "'s bite");
        expectAt(anim("eating", *tap, b.eater), *tap + b.bite, std::string(b.eating) + "'s eater");
        // The search starts at the bite, since the same character may have been breathing before
        // it.
        expectAt(anim("breathing", *tap + b.bite, b.eater), *tap + b.bite + 1.0, std::string(b.eating) + " done");
        expectAt(anim(b.next, *tap), *tap + b.bite + 1.0, b.next);
    }
    auto orange = anim("orangeEating");
    // The orange's bite is at 1.0 and the plates leave at 2.0, so the gift follows a second later,
    // and its call 2 s after that.
    expectAt(anim("giftCome", *orange), *orange + 3.0, "the gift");
    expectAt(sound("open-gifts.mp3", *orange), *orange + 5.0, "the gift's call");
}

TEST_F(StagePlaythrough, TheGiftEndsTheGameAndThePanelsPhotoOpensThePhotoScene) {
    auto gift = anim("giftOpen");
    ASSERT_TRUE(gift);
    expectAt(sound("heart-make.mp3", *gift), *gift, "the gift's sound");
    expectAt(anim("popInGame", *gift, "sceneEnd_0.csb"), *gift + 1.0, "the game-end panel");
    expectAt(soundStartingWith("sounds/success_", *gift), *gift + 1.0, "the game's end");
    expectAt(sound("congratulation.mp3", *gift), *gift + 1.3, "the congratulation");
    // The same file has a level-end panel too; it must not appear anywhere in the run, because
    // this stage ends the game.
    EXPECT_FALSE(anim("popInLevel", 0.0, "sceneEnd_0.csb"));

    auto camera = sound("sounds/camera.mp3", *gift);
    ASSERT_TRUE(camera);
    // The panel was active: its press sound came with the photo.
    expectAt(sound("sounds/selection.mp3", *camera), *camera, "the panel's press");
    // The photo may be taken later but not before 3.3 s, which is 2 s after the congratulation.
    EXPECT_GE(*camera, *gift + 3.3 - kSlack);
    expectAt(gate(false, *camera), *camera, "the gate closing for the photo");
    auto shot = trace().first("capture", "file", "GalleryImageName.png", *camera);
    ASSERT_TRUE(shot);
    EXPECT_NE(shot->line.find("\"ok\":true"), std::string::npos);
    // The snap and the photo scene are timed from the capture event and not from the camera sound,
    // so a delay between sound and capture does not count against them.
    expectAt(anim("snap", *camera, "snapShot.csb"), shot->t, "the snap");
    expectAt(trace().sceneAt("GamePlaySceneSnapShot", "enter", *camera), shot->t + 3.5, "the photo scene");
}

TEST_F(StagePlaythrough, ThePhotoScenesReplayWritesNineAndStartsTheStageOnce) {
    // This is the script's own log line, written just before the replay tap; searching from it
    // leaves out the stage's first start.
    auto note = trace().first("note", "text", "replay");
    ASSERT_TRUE(note);
    // The first write of the key after the replay must be 9, one below this level's number.
    auto nine = trace().first("store", "key", "cLevel", note->t);
    ASSERT_TRUE(nine);
    EXPECT_NE(nine->line.find("\"value\":9"), std::string::npos) << nine->line;
    auto entries = trace().find("scene", "name", "GamePlaySceneStage", note->t);
    int entered = 0;
    // A start of the scene leaves events for more than one phase, such as "enter" and "ready", so
    // only the entries are counted; each comparison adds 0 or 1.
    for (const TraceEvent& e : entries) entered += e.get("phase") == "enter";
    EXPECT_EQ(entered, 1);
    // Entering is not enough: the restarted stage must also get through its transition.
    EXPECT_TRUE(trace().sceneAt("GamePlaySceneStage", "ready", note->t));
}
