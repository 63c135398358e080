// A headless run that is asked to stop (timeout, a cancelled CI job, Ctrl-C) ends at the
// next frame: the trace is whole and ends with its `end` event, the store is closed
// cleanly, and the exit status is 128 + the signal.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>

#include "engine/store/store.h"
#include "engine/store/store_file.h"
#include "host/run_game.h"

using namespace loom;
using namespace loom::testing;

namespace {

class HeadlessSignal : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { dir_ = scratchDir("signal"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

}  // namespace

TEST_P(HeadlessSignal, EndsTheRunWithTheTraceClosedAndTheStoreWhole) {
    const int signal = GetParam();
    // A day of virtual time: far longer than the test waits.
    writeFile(dir_ + "/long.script", "until MainMenu\nwait 86400\n");
    std::string trace = dir_ + "/trace.jsonl";
    GameRun run = runGameThenSignal({"--headless", "--data-dir", dir_ + "/data", "--script", dir_ + "/long.script",
                                     "--trace", trace},
                                    signal, [&] {
                                        // Signalled once the menu is up: the launch values are stored.
                                        return readFile(trace).find("\"name\":\"MainMenu\"") != std::string::npos;
                                    });
    EXPECT_FALSE(run.killedBySignal) << run.err;
    EXPECT_EQ(run.status, 128 + signal) << run.err;

    std::string text = readFile(trace);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n') << "the last line was cut";
    std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    EXPECT_NE(last.find("\"ev\":\"end\""), std::string::npos) << last;
    EXPECT_NE(last.find("\"reason\":\"signal " + name + "\""), std::string::npos) << last;
    EXPECT_EQ(traceEvents(text, "end").size(), 1u);

    // The store opens without recovery and holds what the launch wrote.
    StoreRows rows;
    StoreFile file;
    ASSERT_EQ(file.open(dir_ + "/data/" + Store::kFileName, rows), StoreFile::Opened::Ok) << file.error();
    EXPECT_TRUE(rows.count("touchState"));
    EXPECT_TRUE(rows.count("isOnMain"));
    file.close();
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/data/" + std::string(Store::kFileName) + ".damaged-1"));
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, HeadlessSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });
