// Level 5 played by the game binary from its start, with a runner script that picks by
// the thumbnails' flat addresses, and read back from its trace: each step comes at its
// time after the one before (within a frame), a stone let go short is picked again,
// the bracelet completes once, and the tick brings the level-end panel.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/run_game.h"
#include "host/playthrough.h"
#include "host/trace_reader.h"

using namespace loom::testing;

namespace {

// Plays the level once from a script and checks the order and timing of its steps in the trace.
// Helpers turn events into optional times; a test takes the time of one step, adds the expected
// delay and hands both to expectAt, which also reports a step that is missing. The tolerance is
// one frame at 30 per second, about 0.033 s.
constexpr double kFrame = 1.0 / 30.0;
constexpr const char* kTree = "jeweleryMaking.csb";
// The script's first line spells out the same name, so the two have to change together.
constexpr const char* kScene = "GamePlaySceneJeweleryMaking";

// stones(4) ends in "stones (4).mp3"; the space and the brackets belong to the file name and must
// match the trace.
std::string stones(int n) {
    return "sounds/jewelry-making/randomly-apply-on-neckals-stones (" + std::to_string(n) + ").mp3";
}

// The tools a frame or two after each is armed, the big stone, a crown style from page
// 1, the band's colour and a band, the four stones (stone 1 let go short first), the
// lock, a necklace piece and the tick.
const char* const kScript = R"(until GamePlaySceneJeweleryMaking ready within 5
wait 2.6
tap @machine
wait 2.8
tap @machine
wait 2.5
tap @machine
wait 4.1
tap @spray
wait 10.1
tap @cutter
wait 7.4
tap @glue
wait 3.9
drag @stoneCircle @dummyrect 10
wait 1.7
tap @btn0
tap @grid/up
log pick
tap @grid/#11
wait 1.3
tap @btn4
tap @grid/#411
tap @grid/done
wait 0.6
tap @btn4
tap @grid/#412
wait 1.3
tap @grid/done
wait 0.6
drag @bracelateGrid/0 @bracelateBack/0 10
drag @bracelateGrid/1 280 200 4
wait 0.6
drag @bracelateGrid/1 @bracelateBack/1 10
drag @bracelateGrid/2 @bracelateBack/2 10
log fourth
drag @bracelateGrid/3 @bracelateBack/3 10
wait 1.9
log lock
tap @lockBg/strip
wait 2.7
tap @btn6
tap @grid/#610
wait 1.3
log tick
tap @tickBtn
wait 2
)";

// The tests read one shared run, so an added drag or tap in the script also changes the counts
// they expect.
class JewelleryPlaythrough : public LevelPlaythrough {
protected:
    static void SetUpTestSuite() { playOnce("jewellery", kScene, kScript); }
    // When the main timeline started the animation, the first time from `from` on.
    static std::optional<double> anim(const std::string& name, double from = 0.0) {
        // Keeps "did not happen" as an empty result, so the caller can decide whether that ends
        // the test.
        auto e = trace().first("anim", "name", name, from);
        if (!e) return std::nullopt;
        return e->t;
    }
    // `expected` is a time on the trace's clock, not a delay, so callers add the delay to a start
    // time. A missing event ends this helper but not the test.
    static void expectAt(std::optional<double> t, double expected, const std::string& what) {
        ASSERT_TRUE(t) << what << " never happened";
        EXPECT_NEAR(*t, expected, kFrame + 1e-6) << what;
    }
    // The gate written under "touchState", the first time from `from` on.
    static std::optional<double> gate(bool open, double from) {
        // Writes of the other value are passed over, so asking for the opening right after a pick
        // skips the closing write at the pick itself.
        for (const TraceEvent& e : trace().find("store", "key", "touchState", from)) {
            if (e.line.find(open ? "\"value\":true" : "\"value\":false") != std::string::npos) return e.t;
        }
        return std::nullopt;
    }

};

}  // namespace

TEST_F(JewelleryPlaythrough, RunsFromItsStartToTheLevelEndPanel) {
    EXPECT_EQ(run().status, 0) << run().err;
    EXPECT_EQ(trace().badLines(), 0);
    EXPECT_TRUE(anim("popInLevel"));
}

TEST_F(JewelleryPlaythrough, TheIntroArmsTheMachineTwoAndAHalfSecondsAfterTheEntry) {
    auto ready = trace().sceneAt(kScene);
    ASSERT_TRUE(ready);
    expectAt(trace().soundAt("play_4.mp3"), *ready, "the voice-over");
    expectAt(anim("inComing"), *ready + 2.0, "inComing");
    // The script taps the machine 2.6 s after the scene is ready, just behind this beat.
    expectAt(anim("machineAnim"), *ready + 2.5, "machineAnim");
    expectAt(trace().soundAt("sounds/jewelry-making/speaking/cutting-crown.mp3"), *ready + 2.5, "the voice");
}

TEST_F(JewelleryPlaythrough, EachToolEndsAtItsTimeAndArmsTheNext) {
    // One row for each machine run: its animation, the number of the stone sound that ends it and
    // the delay between them. For example, "machineW0" must be followed by stones (1) after 2.67
    // s, and the script waits 2.8 s before it taps again.
    struct Stamp {
        const char* animation;
        int stones;
        double after;
    };
    for (Stamp s : {Stamp{"machineW0", 1, 2.67}, Stamp{"machineW1", 2, 2.33}, Stamp{"machineW2", 3, 3.0}}) {
        auto t = anim(s.animation);
        ASSERT_TRUE(t) << s.animation;
        // Searching from the animation's own start leaves out stone sounds played before it.
        expectAt(trace().soundAt(stones(s.stones), *t), *t + s.after, s.animation);
    }
    auto third = anim("machineW2");
    ASSERT_TRUE(third);
    // The third run sounds at 3.0 s and arms the spray a second later, which is why the script
    // waits 4.1 s here instead of about 2.5 s.
    expectAt(anim("sprayAnim"), *third + 4.0, "sprayAnim");

    auto spray = anim("sprayW");
    ASSERT_TRUE(spray);
    auto stop = trace().first("sound-stop", "what", "all-effects", *spray);
    // Turns the optional event into an optional time, so a missing stop is reported by expectAt
    // and not dereferenced.
    expectAt(stop ? std::optional<double>(stop->t) : std::nullopt, *spray + 8.0, "the spray's sound stops");
    expectAt(trace().soundAt(stones(4), *spray), *spray + 8.0, "stones (4)");
    expectAt(anim("stoneCome", *spray), *spray + 9.0, "stoneCome");
    expectAt(anim("stoneAnim", *spray), *spray + 10.0, "stoneAnim");

    auto cutter = anim("stoneCut");
    ASSERT_TRUE(cutter);
    expectAt(anim("glueAnim"), *cutter + 7.33, "glueAnim");
    auto glue = anim("glueW");
    ASSERT_TRUE(glue);
    expectAt(anim("handIndication"), *glue + 3.83, "handIndication");
}

TEST_F(JewelleryPlaythrough, TheJoinedStoneBringsTheChordAndThenTheButtons) {
    // The lock plays the same sound later in the run; the first one belongs to the big stone.
    auto joined = trace().soundAt("sounds/jewelry-making/big-stone-apply.mp3");
    ASSERT_TRUE(joined);
    expectAt(trace().soundAt("sounds/jewelry-making/speaking/when-joined-big-stone.mp3"), *joined + 0.5, "the chord");
    expectAt(anim("crownCome"), *joined + 1.0, "crownCome");
}

TEST_F(JewelleryPlaythrough, APickClosesTheGateLandsAndOpensItAgain) {
    double picked = noteAt("pick");
    expectAt(trace().soundAt("applyItem.mp3", picked), picked, "the take-off");
    expectAt(gate(false, picked), picked, "the gate closes");
    // Starts 0.1 s after the pick to get past the take-off sound, which comes within a frame of
    // it.
    auto landed = trace().first("sound", "file", "", picked + 0.1);
    ASSERT_TRUE(landed);
    // rfind with position 0 tests whether the name begins with this text, so the number in the
    // brackets may be any.
    EXPECT_EQ(landed->get("file").rfind("sounds/jewelry-making/randomly-apply-on-neckals-stones (", 0), 0u);
    EXPECT_NEAR(landed->t, picked + 0.7, kFrame + 1e-6) << "the landing";
    // The script waits 1.3 s after the pick, so its next tap finds the gate open again.
    expectAt(gate(true, picked), picked + 1.2, "the gate opens");
}

TEST_F(JewelleryPlaythrough, FiveStonePicksFourPlacingsOneCompletionAndTheLock) {
    auto out = anim("bracelateBtnOut");
    auto complete = anim("bracelateComplete");
    ASSERT_TRUE(out && complete);
    // Stones 0, 1, 2 and 3 are dragged, and stone 1 twice because its first drag ends short: five
    // picks, but four placings.
    EXPECT_EQ(count("sound", "file", "sounds/jewelry-making/braslet-stone-dragged.mp3"), 5);
    int placings = 0;
    // The window between the two animations matters, since the tools and the thumbnail picks use
    // sounds with the same beginning.
    for (const TraceEvent& e : trace().between(*out, *complete)) {
        if (e.ev == "sound" && e.get("file").rfind("sounds/jewelry-making/randomly-apply-on-neckals-stones (", 0) == 0) {
            ++placings;
        }
    }
    EXPECT_EQ(placings, 4);
    EXPECT_EQ(count("anim", "name", "bracelateComplete"), 1);

    double fourth = noteAt("fourth");
    // The fourth drag's down is the stone's pick; its first move places it.
    auto lastPlaced = trace().find("sound", "file", "", fourth);
    std::optional<double> placedAt;
    for (const TraceEvent& e : lastPlaced) {
        // The first sound of this group after the note is the fourth stone's placing; the pick
        // sound that comes before it has another name and is skipped.
        if (e.get("file").rfind("sounds/jewelry-making/randomly-apply-on-neckals-stones (", 0) == 0) {
            placedAt = e.t;
            break;
        }
    }
    ASSERT_TRUE(placedAt);
    // Timed from the placing and not from the note, which is written before the drag begins.
    expectAt(complete, *placedAt + 0.75, "bracelateComplete");
    expectAt(anim("lockCome"), *placedAt + 1.75, "lockCome");
    expectAt(anim("handArrow"), *placedAt + 1.75, "handArrow");

    double lock = noteAt("lock");
    // Searched from the lock's note, because the big stone played this same file earlier.
    auto closed = trace().soundAt("sounds/jewelry-making/big-stone-apply.mp3", lock);
    ASSERT_TRUE(closed);
    expectAt(trace().soundAt("sounds/jewelry-making/chain-select.mp3", *closed), *closed + 1.5, "the tick shows");
    expectAt(anim("lockBack", *closed), *closed + 2.5, "lockBack");
}

// The script taps this button twice, once before each of its two thumbnails.
TEST_F(JewelleryPlaythrough, ButtonFourLogsEachPress) { EXPECT_EQ(count("log", "text", "button clicked 4"), 2); }

TEST_F(JewelleryPlaythrough, TheTickEndsTheLevelWithItsPanel) {
    double tick = noteAt("tick");
    auto out = anim("gOut", tick);
    ASSERT_TRUE(out);
    EXPECT_NEAR(*out, tick, kFrame + 1e-6);
    // The panel and the sound are timed from the animation's start. The script's closing wait of 2
    // s leaves room for the last of them at 1.3 s.
    expectAt(anim("popInLevel", *out), *out + 1.0, "the panel");
    expectAt(trace().soundAt("congratulation.mp3", *out), *out + 1.3, "the congratulation");
}
