// The headless runner, end to end: the game binary plays scripts against the demo
// scene and writes traces.

#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_game.h"

using namespace loom::testing;

namespace {

// Gives each test its own scratch directory, which holds the script, the trace, the game's data
// and the captures, and removes it afterwards.
class Runner : public ::testing::Test {
protected:
    void SetUp() override { dir_ = scratchDir("runner"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs the demo with `script`; the trace is returned through `trace`.
    GameRun demo(const std::string& script, std::string* trace, std::vector<std::string> extra = {}) {
        // The fixed name t.script is what the runner's error messages quote. A second call within
        // one test overwrites the script but keeps the same data directory.
        writeFile(dir_ + "/t.script", script);
        std::vector<std::string> args{"--headless", "--demo", "--data-dir", dir_ + "/data", "--capture-dir", dir_,
                                      "--script", dir_ + "/t.script", "--trace", dir_ + "/trace.jsonl"};
        args.insert(args.end(), extra.begin(), extra.end());
        GameRun run = runGame(args);
        // Read at once, because the next call in the same test writes its trace to the same path.
        if (trace) *trace = readFile(dir_ + "/trace.jsonl");
        return run;
    }

    std::string dir_;
};

// The touch and capture counts checked below depend on these commands: the drag's 5 steps give 1 +
// 5 + 1 = 7 touches, and back adds a capture ahead of shot.png. The log line stands directly
// before the button's tap so that both fall in one frame.
const char* kDemoScript =
    "until DemoLayer ready\n"
    "wait 0.5\n"
    "log before the button\n"
    "tap @menu/button\n"
    "tap 200 600\n"
    "drag 100 500 500 700 5\n"
    "wiggle 320 480 4\n"
    "back\n"
    "host returnFromBanner {\"bundleid\":\"96\"}\n"
    "capture shot.png\n"
    "wait 1\n";

}  // namespace

TEST_F(Runner, TwoRunsOfOneScriptGiveTheSameTraceByteForByte) {
    std::string first, second;
    ASSERT_EQ(demo(kDemoScript, &first).status, 0);
    ASSERT_EQ(demo(kDemoScript, &second).status, 0);
    // Two missing traces would both read as empty strings and compare equal, so emptiness is ruled
    // out first.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST_F(Runner, EveryCommandLeavesItsMarkInTheTrace) {
    std::string trace;
    GameRun run = demo(kDemoScript, &trace);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(traceEvents(trace, "scene").size(), 2u);  // enter, ready
    auto notes = traceEvents(trace, "note");
    // Asserted rather than expected, because notes[0] is read next and a wrong count must stop the
    // test there.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("\"text\":\"before the button\""), std::string::npos);
    auto touches = traceEvents(trace, "touch");
    // tap (2) + tap (2) + drag (1 + 5 + 1) + wiggle (4)
    EXPECT_EQ(touches.size(), 15u);
    EXPECT_NE(touches[0].find("\"phase\":\"down\""), std::string::npos);
    // The first touch in the trace is the button's down, since the script taps @menu/button before
    // anything else.
    EXPECT_NE(touches[0].find("\"claimed\":true"), std::string::npos);
    // The note carries the time of the frame of the tap that follows it.
    EXPECT_EQ(notes[0].substr(0, 12), touches[0].substr(0, 12));
    EXPECT_FALSE(traceEvents(trace, "key").empty());
    auto fromHost = traceEvents(trace, "from-host");
    ASSERT_EQ(fromHost.size(), 1u);
    EXPECT_NE(fromHost[0].find("\"params\":{\"bundleid\":\"96\"}"), std::string::npos);
    // The demo's back key takes a picture of its own; the script's comes after it.
    auto captures = traceEvents(trace, "capture");
    ASSERT_EQ(captures.size(), 2u);
    // The needle spans two neighbouring fields, so it ties the success flag to this very file and
    // also fixes their order in the line.
    EXPECT_NE(captures[1].find("\"file\":\"shot.png\",\"ok\":true"), std::string::npos) << captures[1];
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/shot.png"));
    auto sounds = traceEvents(trace, "sound");
    bool tapSound = false;
    for (const auto& s : sounds) tapSound |= s.find("demo_tap.mp3") != std::string::npos;
    EXPECT_TRUE(tapSound);
    auto end = traceEvents(trace, "end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NE(end[0].find("script done"), std::string::npos);
}

TEST_F(Runner, ScriptErrorsExitWithTwoNamingTheLine) {
    // Each message opens with the script's name and a line number counted from 1: the tap on
    // @nowhere is the second line and gives t.script:2, while the lone until gives t.script:1.
    struct Case {
        const char* script;
        const char* says;
    } cases[] = {
        {"until DemoLayer ready\ntap @nowhere\n", "t.script:2: no node at @nowhere"},
        {"until Nothing within 0.5\n", "t.script:1: Nothing was not the running scene within 0.5 s"},
        {"wait 1\nfly away\n", "t.script:2: unknown command 'fly'"},
    };
    for (const Case& c : cases) {
        std::string trace;
        GameRun run = demo(c.script, &trace);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST_F(Runner, ABadArgumentExitsWithTwo) {
    // Calls runGame directly, without a script or trace, since the refusal is read from the exit
    // status and the standard error text alone.
    GameRun run = runGame({"--headless", "--seed", "nope"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--seed"), std::string::npos);
}

TEST_F(Runner, AScriptCanComeFromStandardInputAndTheTraceGoToStandardOutput) {
    // A dash stands for standard input after --script and for standard output after --trace, so
    // the events are searched in run.out instead of a file. spawnGame closes the input pipe after
    // writing, which is how the script's end reaches the runner.
    GameRun run = runGame({"--headless", "--demo", "--data-dir", dir_, "--script", "-", "--trace", "-"},
                          "until DemoLayer ready\nlog from stdin\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(traceEvents(run.out, "note").size(), 1u);
    EXPECT_EQ(traceEvents(run.out, "end").size(), 1u);
}
