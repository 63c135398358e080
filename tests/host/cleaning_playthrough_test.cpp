// Level 2 played by the game binary from its start, with a runner script, and read
// back from its trace: the intro's beats from the end of the entry transition, each
// step's chain after the touch that starts it (within a frame), the 246th sweep move
// across a lift, four placing sounds with one tool dropped outside the box, the root's
// "gridOut" at the pick and at the landing, the gate around a cover's flight, and the
// panel whose next starts level 3.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/run_game.h"
#include "host/playthrough.h"
#include "host/trace_reader.h"

using namespace loom::testing;

namespace {

// Plays one scripted run of the level, then checks the trace it leaves. The script writes a note
// just before an action, a test looks up the note's time, and the helpers look for the first
// matching animation or sound from there and compare the gap with the expected seconds. One frame
// at 30 per second, about 0.033 s, is the allowed error, since events land on frames.
constexpr double kFrame = 1.0 / 30.0;

// The waits are part of the test: they run slightly past the last beat of the step before, as with
// 6.8 s against a final intro beat at 6.66 s. The two moves onto the dirt count as strokes too, so
// 1 + 99 before the lift and 1 + 144 after it make 245, and the last wiggle is the 246th. Changing
// a wait or a count means checking the times in the tests below.
const char* const kScript = R"(until GamePlaySceneCleaning ready within 5
wait 6.8
down @broom
move @dirt
wiggle @dirt 99
up @dirt
log lifted
down @broom
move @dirt
wiggle @dirt 144
log stroke 245
wiggle @dirt 1
up @dirt
wait 5.6
log measure 0
tap @mBtn
wait 6.1
log measure 1
tap @mBtn
wait 12.6
tap @book
wait 0.7
tap @book
wait 0.7
tap @book
wait 4.8
tap @pay
wait 0.4
tap @pay
wait 0.4
tap @pay
wait 3.3
log button 0
tap @btns/btn_0
wait 1
drag @toolBox/item_2 600 150 5
wait 0.3
drag @toolBox/item_0 @touchLoc 5
drag @toolBox/item_1 @touchLoc 5
drag @toolBox/item_2 @touchLoc 5
log tool 4
drag @toolBox/item_3 @touchLoc 5
wait 2.1
tap @btns/btn_1
wait 1.1
log screw
tap @machineR/screw
wait 4.6
tap @btns/btn_2
wait 0.7
log pick
tap @btns/item_2
wait 0.5
tap @btns/item_4
wait 0.8
log tick
tap @btns/tickBtn
wait 4.1
tap @next_btn
until GamePlaySceneStitching ready within 5
)";

// The tests share one run and just read its trace, so they can run in any order, but a change to
// the script reaches all of them.
class CleaningPlaythrough : public LevelPlaythrough {
protected:
    static void SetUpTestSuite() { playOnce("cleaning", "GamePlaySceneCleaning", kScript); }
    static void expectAnim(double from, const std::string& file, const std::string& name, double seconds) {
        // Starting 1e-6 s early keeps an event stamped at the same instant as `from` inside the
        // search despite rounding.
        auto t = animAt(file, name, from - 1e-6);
        // ASSERT leaves this helper, not the calling test, so the caller's later beats are still
        // checked.
        ASSERT_TRUE(t.has_value()) << file << " " << name << " never played";
        EXPECT_NEAR(*t - from, seconds, kFrame + 1e-6) << file << " " << name;
    }
    static void expectSound(double from, const std::string& file, double seconds) {
        auto t = trace().soundAt(file, from - 1e-6);
        ASSERT_TRUE(t.has_value()) << file << " never played";
        EXPECT_NEAR(*t - from, seconds, kFrame + 1e-6) << file;
    }

};

// Animation names repeat between these files: "gridOut" is expected on both the shop and the
// strip, so a check needs the file as well as the name.
const char* const kShop = "cleaning.csb";
const char* const kStrip = "cleaningBtn.csb";

}  // namespace

TEST_F(CleaningPlaythrough, RunsFromTheStartToLevelThree) {
    EXPECT_EQ(run().status, 0) << run().err;
    EXPECT_EQ(trace().badLines(), 0);
    EXPECT_TRUE(trace().sceneAt("GamePlaySceneStitching").has_value());
}

TEST_F(CleaningPlaythrough, TheIntroBeatsFollowTheEntryTransition) {
    auto ready = trace().sceneAt("GamePlaySceneCleaning");
    ASSERT_TRUE(ready);
    // The beats are all offsets from this one time, not from one another, so a late beat does not
    // shift the ones after it.
    double r = *ready;
    expectSound(r, "play_1.mp3", 0.0);
    expectAnim(r, kShop, "charIn", 2.0);
    expectSound(r, "popUps/popup (3).mp3", 2.66);
    expectAnim(r, kShop, "inComing_0", 5.66);
    expectAnim(r, kShop, "ready_0", 6.66);
    expectSound(r, "wrench-use.mp3", 6.66);
}

TEST_F(CleaningPlaythrough, TheTwoHundredFortySixthMoveCleansAcrossALift) {
    double almost = noteAt("stroke 245");
    // A missing sound becomes 1e9, which is later than the note, so this check fails just when the
    // sound came too early. Its absence is caught by the ASSERT below.
    EXPECT_FALSE(trace().soundAt("treatment_board.mp3", noteAt("lifted")).value_or(1e9) < almost)
        << "245 strokes cleaned the floor";
    auto clean = trace().first("sound", "file", "treatment_board.mp3", almost);
    ASSERT_TRUE(clean);
    EXPECT_NEAR(clean->t - almost, 0.0, kFrame + 1e-6) << "the 246th stroke cleans";
    // The chain is timed from the cleaning sound itself, so a frame's delay after the last stroke
    // is not added to the later beats.
    double c = clean->t;
    expectAnim(c, kShop, "inComing_1", 0.2);
    expectSound(c, "popUps/popup (2).mp3", 1.2);
    expectAnim(c, kShop, "inComing_2", 4.2);
    expectSound(c, "measurement-do.mp3", 5.53);
}

TEST_F(CleaningPlaythrough, EachMeasuringRunsItsBeats) {
    double first = noteAt("measure 0");
    expectSound(first, "measurement.mp3", 1.0);
    // The search has no end time and may also take in later sounds, hence at least three and not
    // exactly three. The size check also guards the two indexes below.
    auto beats = trace().find("sound", "file", "measurement.mp3", first);
    ASSERT_GE(beats.size(), 3u);
    EXPECT_NEAR(beats[1].t - first, 2.66, kFrame + 1e-6);
    EXPECT_NEAR(beats[2].t - first, 4.66, kFrame + 1e-6);
    expectSound(first, "treatment_board.mp3", 6.0);

    double second = noteAt("measure 1");
    expectAnim(second, kShop, "charIn_0", 6.5);
    expectAnim(second, "dressBook.csb", "inComing", 10.49);
    expectAnim(second, "dressBook.csb", "ready_0", 12.49);
}

TEST_F(CleaningPlaythrough, ToolsGoIntoTheBoxAndTheMachineIsRepaired) {
    double tap = noteAt("button 0");
    expectSound(tap, "move_sound.mp3", 0.2);
    int placed = 0;
    // A placing may use any of three sound files, so their counts are added. The script makes five
    // drags, with item_2 dragged twice, and the first of those ends outside the box: 5 - 1 = 4.
    for (const char* s : {"placed_0.mp3", "placed_1.mp3", "placed_2.mp3"}) placed += count("sound", "file", s, tap, noteAt("screw"));
    EXPECT_EQ(placed, 4) << "one placing sound a tool, none for the tool dropped outside the box";

    // The fourth tool: the strip comes back a second later.
    double fourth = noteAt("tool 4");
    auto placedLast = trace().first("sound", "file", "treatment_board.mp3", fourth);
    ASSERT_TRUE(placedLast);
    // Timed from the sound after the fourth tool, because the note stands before the drag and the
    // drag's own length is not under test.
    expectAnim(placedLast->t, kStrip, "inComing", 1.0);

    double screw = noteAt("screw");
    expectSound(screw, "wrench-sound.mp3", 0.5);
    expectSound(screw, "stitching-machine-place.mp3", 3.5);
    expectSound(screw, "stitching-machine.mp3", 4.5);
}

TEST_F(CleaningPlaythrough, APickClosesTheGateUntilTheCoverHasSettled) {
    double pick = noteAt("pick");
    auto closed = trace().first("store", "key", "touchState", pick);
    ASSERT_TRUE(closed);
    EXPECT_NEAR(closed->t - pick, 0.0, kFrame + 1e-6);
    EXPECT_NE(closed->line.find("false"), std::string::npos) << closed->line;
    expectAnim(pick, kShop, "gridOut", 0.0);
    // Starting a frame after the pick skips the "gridOut" of the take-off, so this finds the
    // second one.
    auto landing = animAt(kShop, "gridOut", pick + kFrame);
    ASSERT_TRUE(landing);
    EXPECT_NEAR(*landing - pick, 0.7, kFrame + 1e-6) << "the root's gridOut again at the landing";
    // The same step past the pick skips the closing write. The gate opens at 1.2 s, so the
    // script's second cell tap at 0.5 s meets a closed gate and the tick at 0.5 + 0.8 = 1.3 s an
    // open one.
    auto opened = trace().first("store", "key", "touchState", pick + kFrame);
    ASSERT_TRUE(opened);
    EXPECT_NEAR(opened->t - pick, 1.2, kFrame + 1e-6);
    EXPECT_NE(opened->line.find("true"), std::string::npos) << opened->line;
    // The second cell was tapped 0.5 s after the pick: refused, no second flight.
    EXPECT_EQ(count("sound", "file", "applyItem.mp3", pick, noteAt("tick")), 1);
}

TEST_F(CleaningPlaythrough, TheTickOpensThePanelWhoseNextStartsLevelThree) {
    double tick = noteAt("tick");
    expectAnim(tick, kStrip, "gridOut", 0.0);
    expectAnim(tick, kStrip, "outGoing", 0.66);
    expectAnim(tick, "sceneEnd_0.csb", "popInLevel", 1.66);
    expectSound(tick, "congratulation.mp3", 1.96);
    auto level3 = trace().first("scene", "name", "GamePlaySceneStitching", tick);
    ASSERT_TRUE(level3);
    // The first event for the new scene after the tick must be its entry.
    EXPECT_EQ(level3->get("phase"), "enter");
}
