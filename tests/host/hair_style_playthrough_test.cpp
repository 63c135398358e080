// Level 7 played by the game binary, headless from its own start, and read back from
// the trace: every tool's animations, sounds and the next tool's hint come at their time
// after the player's action (within a frame), and the level's autoplay piece plays from
// the entry to its panel's next into level 8.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/run_game.h"
#include "host/playthrough.h"
#include "host/trace_reader.h"
#include "levels/hair-style/HairStyleAutoplay.h"

using namespace loom::testing;

namespace {

// Plays the level with two scripts and compares the traces with expected times and counts. The
// first run is shared by the fixture's tests, which take a note's time and look for what follows
// it; the autoplay piece at the end gets a run of its own. Times may be off by one frame at 30 per
// second, about 0.033 s.
constexpr double kFrame = 1.0 / 30.0;
// The default file for animAfter; animations of the girl or the panel must name their own file.
constexpr const char* kSalon = "hairStyle.csb";
constexpr const char* kGirl = "char_HairStyle.csb";
constexpr const char* kPanel = "sceneEnd_0.csb";

// Each "log" line marks the frame of the player's action that follows it.
const char* const kScript = R"(until GamePlaySceneHairStyle ready within 5
wait 2.2
log early
tap @button0
wait 0.4
log shampoo
tap @button0
wait 7.8
down @handRub
move @rect
wiggle @rect 244
log 246th
wiggle @rect 1
up @rect
wait 0.6
log shower
tap @button2
wait 6.8
down @button1
move @rect
wiggle @rect 239
log 241st
wiggle @rect 1
up @rect
wait 1.6
log scissors
tap @scissor
wait 7.6
log dryer
tap @dryer
wait 8.1
down @roller1
log curler 1
move @rect
up @rect
wait 1.1
down @roller2
log curler 2
move @rect
up @rect
wait 4.7
log design
tap @grid/2
wait 0.5
tap @grid/5
wait 0.5
log tick
tap @grid/tick
wait 3
log next
tap @next_btn
until GamePlaySceneMakeUp ready within 5
)";

// Both scripts start in the same scene, so they differ here just in tag and text.
Played play(const std::string& tag, const std::string& script) {
    return playLevel(tag, "GamePlaySceneHairStyle", script);
}

// Holds one finished run for the whole suite. The tests read it without changing it, so their
// order does not matter.
class HairStylePlaythrough : public ::testing::Test {
protected:
    static void SetUpTestSuite() { played_ = new Played(play("hair-style", kScript)); }
    // Runs after the suite's last test. Clearing the pointer keeps it from pointing at the freed
    // run.
    static void TearDownTestSuite() {
        delete played_;
        played_ = nullptr;
    }
    // Valid between SetUpTestSuite and TearDownTestSuite, as it follows played_ without a null
    // check.
    static const TraceReader& trace() { return played_->trace; }

    static double noteAt(const std::string& text) {
        auto note = trace().first("note", "text", text);
        EXPECT_TRUE(note.has_value()) << "no note " << text;
        // A function that returns a value cannot use ASSERT, so a missing note is reported and
        // -1000 returned. Times measured from it then fail as well: an event at 40 s would seem to
        // come 1040 s later.
        return note ? note->t : -1000.0;
    }
    // The first event of kind `ev` with `key` = `value` comes `seconds` after `from`.
    static void expectAfter(double from, const std::string& ev, const std::string& key, const std::string& value,
                            double seconds, const char* file = nullptr) {
        std::optional<double> t;
        for (const TraceEvent& e : trace().find(ev, key, value, from)) {
            // With a file given, events of the same name from other files are passed over and the
            // search goes on to the first one from that file.
            if (!file || e.get("file") == file) {
                t = e.t;
                break;
            }
        }
        // Leaves this helper alone, so the test goes on to its remaining checks.
        ASSERT_TRUE(t.has_value()) << value << " never came after " << from;
        EXPECT_NEAR(*t - from, seconds, kFrame + 1e-6) << value;
    }
    static void animAfter(double from, const std::string& name, double seconds, const char* file = kSalon) {
        expectAfter(from, "anim", "name", name, seconds, file);
    }
    static void soundAfter(double from, const std::string& file, double seconds) {
        // A sound is identified by its file, which is the searched value here, so no extra file
        // filter is passed.
        expectAfter(from, "sound", "file", file, seconds);
    }

    static Played* played_;
};

Played* HairStylePlaythrough::played_ = nullptr;

}  // namespace

TEST_F(HairStylePlaythrough, RunsFromTheEntryToLevelEight) {
    EXPECT_EQ(played_->run.status, 0) << played_->run.err;
    EXPECT_TRUE(trace().sceneAt("GamePlaySceneMakeUp").has_value());
    // Counted over the whole run, so a panel opened twice would fail.
    EXPECT_EQ(trace().find("anim", "name", "popInLevel").size(), 1u);
}

TEST_F(HairStylePlaythrough, TheVoiceAndTheSoapComeAfterTheFadeAndAnEarlyTapIsRefused) {
    auto ready = trace().sceneAt("GamePlaySceneHairStyle");
    ASSERT_TRUE(ready.has_value());
    soundAfter(*ready, "play_6.mp3", 0.0);
    animAfter(*ready, "soapAnim", 2.0);

    double early = noteAt("early");
    // Confirms the setup: the early tap must fall before the gate opens at 2.5 s. The script then
    // waits 0.4 s, which puts the real shampoo tap at about 2.6 s, just after the opening.
    EXPECT_NEAR(early - *ready, 2.2, kFrame + 1e-6);
    auto down = trace().first("touch", "phase", "down", early);
    ASSERT_TRUE(down.has_value());
    // The touch must still reach the trace, but marked as not claimed.
    EXPECT_NE(down->line.find("\"claimed\":false"), std::string::npos) << "the gate opens 2.5 s after the fade";
    EXPECT_NE(trace().first("anim", "name", "soapWorking")->t, early);
}

TEST_F(HairStylePlaythrough, ShampooRubbingAndShowerOpenTheNextToolAtTheirTimes) {
    double shampoo = noteAt("shampoo");
    animAfter(shampoo, "soapWorking", 0.0);
    soundAfter(shampoo, "sounds/drop_n.mp3", 0.0);
    animAfter(shampoo, "handRubCome", 6.66);
    expectAfter(shampoo, "sound-stop", "what", "all-effects", 6.66);
    soundAfter(shampoo, "sounds/completion.mp3", 7.66);
    animAfter(shampoo, "handRubAnim", 7.66);

    // Nothing completes before the 246th stroke.
    double rubbed = noteAt("246th");
    // The completion sound of the shampoo step is due at 7.66 s and may come as late as 7.693 s,
    // so searching from 7.7 s skips it and finds the one that ends the rubbing.
    auto done = trace().soundAt("sounds/completion.mp3", shampoo + 7.7);
    ASSERT_TRUE(done.has_value());
    // The move onto the rect is a stroke too: 1 + 244 = 245 before the note, and the single wiggle
    // after it is the 246th.
    EXPECT_GE(*done, rubbed);
    animAfter(rubbed, "breathing", 0.0, kGirl);
    soundAfter(rubbed, "sounds/completion.mp3", 0.5);
    animAfter(rubbed, "showerAnim", 0.5);

    double shower = noteAt("shower");
    animAfter(shower, "showerWorking", 0.0);
    soundAfter(shower, "sounds/Hair-Styling/hand-shower.wav", 0.0);
    animAfter(shower, "whileShower", 0.0, kGirl);
    // "breathig" here and "breathing" after the rubbing are two different names in the trace; they
    // must stay as spelled for the lookups to find them.
    animAfter(shower, "breathig", 6.66, kGirl);
    soundAfter(shower, "sounds/completion.mp3", 6.66);
    animAfter(shower, "towelAnim", 6.66);
}

TEST_F(HairStylePlaythrough, TowelScissorsAndDryerOpenTheNextToolAtTheirTimes) {
    double dried = noteAt("241st");
    // Searched from the start of the run, so a "toolCome" at any time before the last stroke
    // fails. The count is 1 move + 239 wiggles = 240, then one more.
    EXPECT_FALSE(trace().first("anim", "name", "toolCome", 0.0)->t < dried) << "drying ended before the 241st stroke";
    soundAfter(dried, "sounds/completion.mp3", 0.5);
    animAfter(dried, "toolCome", 0.5);
    animAfter(dried, "scissorAnim", 1.5);

    double scissors = noteAt("scissors");
    animAfter(scissors, "scissorWorking", 0.0);
    soundAfter(scissors, "sounds/Hair-Styling/scissor.mp3", 0.0);
    soundAfter(scissors, "sounds/completion.mp3", 7.46);
    animAfter(scissors, "dryerAnim", 7.46);

    double dryer = noteAt("dryer");
    animAfter(dryer, "dryerWorking", 0.0);
    animAfter(dryer, "onCut", 8.0, kGirl);
    animAfter(dryer, "breathig", 8.0, kGirl);
    soundAfter(dryer, "sounds/completion.mp3", 8.0);
    animAfter(dryer, "rollerAnim1", 8.0);
}

TEST_F(HairStylePlaythrough, TheCurlersTheGridAndTheTickComeAtTheirTimes) {
    // The curler notes stand after the touch goes down and before the move, so time zero is the
    // move onto the rect and not the pick-up.
    double curler1 = noteAt("curler 1");
    soundAfter(curler1, "sounds/Hair-Styling/roller.mp3", 0.0);
    animAfter(curler1, "rollerAnim2", 1.0);

    double curler2 = noteAt("curler 2");
    soundAfter(curler2, "sounds/Hair-Styling/roller.mp3", 0.0);
    soundAfter(curler2, "sounds/Hair-Styling/speaking/when-rollers-done.mp3", 3.0);
    soundAfter(curler2, "treatment_board.mp3", 3.0);
    // Half a second after the voice. The script waits 4.7 s here, leaving the grid time to come in
    // before the first design is tapped.
    animAfter(curler2, "gridCome", 3.5);

    double design = noteAt("design");
    soundAfter(design, "sounds/Hair-Styling/select-hair-design.mp3", 0.0);
    soundAfter(design, "treatment_board.mp3", 0.0);
    // One sound for each of the two designs tapped, cells 2 and 5, counted over the whole run.
    EXPECT_EQ(trace().find("sound", "file", "sounds/Hair-Styling/select-hair-design.mp3").size(), 2u);

    double tick = noteAt("tick");
    animAfter(tick, "popInLevel", 0.33, kPanel);
    soundAfter(tick, "congratulation.mp3", 0.63);
}

TEST_F(HairStylePlaythrough, ThePanelsNextWritesEightAndStartsLevelEight) {
    double next = noteAt("next");
    auto stored = trace().find("store", "key", "cLevel", next);
    ASSERT_FALSE(stored.empty());
    // The first write after the tap has to be the new level; later writes are not looked at.
    EXPECT_NE(stored.front().line.find("\"value\":8"), std::string::npos);
    auto makeUp = trace().sceneAt("GamePlaySceneMakeUp", "enter", next);
    ASSERT_TRUE(makeUp.has_value());
    // The new scene is entered within a frame of the tap, with no delay in between.
    EXPECT_NEAR(*makeUp - next, 0.0, kFrame + 1e-6);
}

// Uses its own run, so it does not depend on the fixture. It checks how often the main steps
// happened and where the piece ended, and leaves the step times to the tests above.
TEST(HairStyleAutoplayPiece, PlaysFromTheEntryThroughItsPanelIntoLevelEight) {
    Played p = play("hair-style-autoplay", kHairStyleAutoplay);
    EXPECT_EQ(p.run.status, 0) << p.run.err;
    EXPECT_EQ(p.trace.find("anim", "name", "gridCome").size(), 1u);
    EXPECT_EQ(p.trace.find("sound", "file", "sounds/Hair-Styling/select-hair-design.mp3").size(), 2u);
    EXPECT_EQ(p.trace.find("anim", "name", "popInLevel").size(), 1u);
    EXPECT_TRUE(p.trace.sceneAt("GamePlaySceneMakeUp").has_value());
}
