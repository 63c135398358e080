// Level 1 played by the game binary from launch, with a runner script, and read back
// from its trace: each step opens at its time after the one before (within a frame),
// breakfast goes in the order the player chose, the outfits cycle, the phone takes two
// taps a second apart, and the level-end panel comes 6 s after the second.

#include <gtest/gtest.h>
#include <jansson.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/run_game.h"

using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;

struct Event {
    double t = 0.0;
    std::string ev;
    std::string name;   // scene class, animation or host message
    std::string file;   // sound file or node-tree file
    std::string phase;  // scene and touch phases
    std::string text;   // log and note lines
};

std::string member(json_t* object, const char* key) {
    json_t* v = json_object_get(object, key);
    return json_is_string(v) ? json_string_value(v) : "";
}

std::vector<Event> parse(const std::string& trace) {
    std::vector<Event> out;
    size_t start = 0;
    while (start < trace.size()) {
        size_t end = trace.find('\n', start);
        if (end == std::string::npos) end = trace.size();
        json_error_t err;
        json_t* root = json_loadb(trace.data() + start, end - start, 0, &err);
        if (root) {
            out.push_back({json_number_value(json_object_get(root, "t")), member(root, "ev"), member(root, "name"),
                           member(root, "file"), member(root, "phase"), member(root, "text")});
            json_decref(root);
        }
        start = end + 1;
    }
    return out;
}

// Breakfast in the player's order (juice, pancake, egg), four outfits, the phone
// tapped again half a second after its first tap (too early), then on the first frame
// after its second ring.
const char* const kScript = R"(until MainMenu ready within 10
wait 4.5
tap @playBtn
until GamePlaySceneSelection ready within 5
wait 2.6
tap @hut_0
until GamePlaySceneWakeUp ready within 5
wait 4.1
tap @bg/clock
wait 1.6
tap @btns/btn_0
wait 2.1
log brush
down @btns/btn_1
move @touchLoc
wiggle @touchLoc 94
log ninety-five
wiggle @touchLoc 1
up @touchLoc
wait 2.3
tap @btns/btn_2
wait 5
drag @btns/btn_4 @touchLoc 5
wait 2.1
drag @btns/btn_5 @touchLoc 5
wait 2.1
drag @btns/btn_3 @touchLoc 5
wait 3.8
tap @touchLoc
tap @touchLoc
tap @touchLoc
tap @touchLoc
wait 0.3
tap @bg/cabnet/tickBtn
wait 2.8
tap @mobile
wait 0.5
tap @mobile
wait 0.4
tap @mobile
wait 6.5
)";

class WakeUpPlaythrough : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(scratchDir("wake-up"));
        writeFile(*dir_ + "/play.script", kScript);
        run_ = new GameRun(runGame({"--headless", "--data-dir", *dir_ + "/data", "--script", *dir_ + "/play.script",
                                    "--trace", *dir_ + "/trace.jsonl"}));
        events_ = new std::vector<Event>(parse(readFile(*dir_ + "/trace.jsonl")));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*dir_);
        delete events_;
        delete run_;
        delete dir_;
    }

    using Match = std::function<bool(const Event&)>;
    // The index of the first event at or after `from` that matches; -1 for none.
    static long find(const Match& match, long from = 0) {
        for (size_t i = static_cast<size_t>(std::max(from, 0L)); i < events_->size(); ++i) {
            if (match((*events_)[i])) return static_cast<long>(i);
        }
        return -1;
    }
    static Match anim(const std::string& file, const std::string& name) {
        return [file, name](const Event& e) { return e.ev == "anim" && e.file == file && e.name == name; };
    }
    static Match sound(const std::string& file) {
        return [file](const Event& e) { return e.ev == "sound" && e.file == file; };
    }
    static Match soundStartingWith(const std::string& prefix) {
        return [prefix](const Event& e) { return e.ev == "sound" && e.file.rfind(prefix, 0) == 0; };
    }
    static Match note(const std::string& text) {
        return [text](const Event& e) { return e.ev == "note" && e.text == text; };
    }
    static const Event& at(long i) { return (*events_)[static_cast<size_t>(i)]; }
    // The event `match` happens `seconds` after event `from`, within a frame.
    static void expectAfter(long from, const Match& match, double seconds, const char* what) {
        ASSERT_GE(from, 0) << what << ": the step before is missing";
        long i = find(match, from);
        ASSERT_GE(i, 0) << what << " never happened";
        EXPECT_NEAR(at(i).t - at(from).t, seconds, kFrame + 1e-6) << what;
    }

    static std::string* dir_;
    static GameRun* run_;
    static std::vector<Event>* events_;
};

std::string* WakeUpPlaythrough::dir_ = nullptr;
GameRun* WakeUpPlaythrough::run_ = nullptr;
std::vector<Event>* WakeUpPlaythrough::events_ = nullptr;

const char* const kRoom = "wakeUp.csb";
const char* const kStrip = "wakeUpBtn.csb";
const char* const kGirl = "g_wakeUp.csb";
const char* const kPhone = "mobile.csb";

}  // namespace

TEST_F(WakeUpPlaythrough, RunsFromLaunchToTheLevelEndPanel) {
    EXPECT_EQ(run_->status, 0) << run_->err;
    EXPECT_GE(find(anim("sceneEnd_0.csb", "popInLevel")), 0);
}

TEST_F(WakeUpPlaythrough, TheAlarmRingsFourSecondsAfterTheEntryTransition) {
    long ready = find([](const Event& e) { return e.ev == "scene" && e.name == "GamePlaySceneWakeUp" && e.phase == "ready"; });
    expectAfter(ready, anim(kRoom, "nightOut"), 2.0, "night goes");
    expectAfter(ready, anim(kRoom, "wakeReady"), 4.0, "the alarm");
    expectAfter(ready, sound("alarm-clock.mp3"), 4.0, "the alarm's ring");
}

TEST_F(WakeUpPlaythrough, EachStepOpensAtItsTimeAfterTheOneBefore) {
    long clock = find(anim(kRoom, "awake"));
    expectAfter(clock, anim(kStrip, "inComing_0"), 1.0, "the strip");
    expectAfter(clock, anim(kStrip, "ready_0"), 1.5, "button 0");

    long paste = find(anim(kStrip, "click_0"));
    expectAfter(paste, anim(kStrip, "ready_1"), 2.0, "the brush");

    long brushed = find(sound("treatment_board.mp3"), paste);
    expectAfter(brushed, anim(kStrip, "ready_2"), 0.2, "the brush back home");

    long glass = find(anim(kStrip, "click_2"));
    expectAfter(glass, anim(kGirl, "guggle"), 1.0, "the rinse");
    expectAfter(glass, anim(kStrip, "inComing_1"), 3.2, "the breakfast strip");

    long lastBite = find(anim(kGirl, "eat_0"));
    expectAfter(lastBite, anim(kRoom, "toCabine"), 2.0, "the walk to the wardrobe");
    expectAfter(lastBite, anim("cabnet.csb", "open"), 2.66, "the wardrobe opening");
    expectAfter(lastBite, anim("cabnet.csb", "ready"), 3.66, "the wardrobe ready");

    long tick = find(sound("when-wear-dress.mp3"));
    expectAfter(tick, anim(kGirl, "changeDress"), 0.0, "the change of dress");
    expectAfter(tick, anim(kPhone, "inComing"), 1.66, "the phone coming");
    expectAfter(tick, anim(kPhone, "ready_0"), 2.66, "the phone ringing");
}

TEST_F(WakeUpPlaythrough, TheNinetySixthStrokeFinishesTheBrushing) {
    long ninetyFive = find(note("ninety-five"));
    ASSERT_GE(ninetyFive, 0);
    long brushed = find(sound("treatment_board.mp3"), find(note("brush")));
    ASSERT_GT(brushed, ninetyFive) << "brushing ended before the 96th stroke";
    // A touch is traced after its handlers ran: the last stroke follows its sounds.
    int moves = 0;
    for (long i = find(note("brush")); i < static_cast<long>(events_->size()) && at(i).t <= at(brushed).t; ++i) {
        if (at(i).ev == "touch" && at(i).phase == "move") ++moves;
    }
    EXPECT_EQ(moves, 96);
}

TEST_F(WakeUpPlaythrough, BreakfastFollowsThePlayersOrder) {
    long juice = find(anim(kGirl, "eat_1"));
    long pancake = find(anim(kGirl, "eat_2"));
    long egg = find(anim(kGirl, "eat_0"));
    ASSERT_TRUE(juice >= 0 && pancake >= 0 && egg >= 0);
    EXPECT_LT(juice, pancake);
    EXPECT_LT(pancake, egg);
    expectAfter(juice, sound("drink.mp3"), 0.0, "the juice");
    expectAfter(juice, sound("delicious.mp3"), 2.0, "the juice's praise");
    expectAfter(pancake, sound("eat_1.mp3"), 0.0, "the pancake");
}

TEST_F(WakeUpPlaythrough, OutfitsCycleOneTwoThreeZero) {
    std::vector<std::string> outfits;
    for (const Event& e : *events_) {
        if (e.ev == "log" && e.text.rfind("outfit = ", 0) == 0) outfits.push_back(e.text.substr(9));
    }
    EXPECT_EQ(outfits, (std::vector<std::string>{"1", "2", "3", "0"}));
}

TEST_F(WakeUpPlaythrough, ThePhoneTakesTwoTapsASecondApartAndThePanelComesSixSecondsAfterTheSecond) {
    long first = find(anim(kPhone, "click_0"));
    expectAfter(first, anim(kPhone, "ready_1"), 1.0, "the phone's second ring");
    long second = find(anim(kPhone, "click_1"));
    // The tap half a second after the first found the phone not ready yet.
    expectAfter(first, anim(kPhone, "click_1"), 1.0, "the second tap that counted");
    expectAfter(second, anim(kGirl, "pop_0"), 1.5, "the girl's pop-up");
    expectAfter(second, anim(kPhone, "outGoing"), 5.0, "the phone going");
    expectAfter(second, anim("sceneEnd_0.csb", "popInLevel"), 6.0, "the level-end panel");
    expectAfter(second, soundStartingWith("sounds/success_"), 6.0, "the level's end");
}
