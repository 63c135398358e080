// Launching the game binary headless: every launch writes the same launch values in the
// same order, so music is on and the gate open whatever the last run left in the store.

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/store.h"
#include "host/run_game.h"

using namespace loom::testing;

namespace {

// "key=value" for each store write of a trace, in order.
std::vector<std::string> storeWrites(const std::string& trace) {
    std::vector<std::string> out;
    for (const std::string& line : traceEvents(trace, "store")) {
        json_error_t err;
        json_t* root = json_loads(line.c_str(), 0, &err);
        char* value = json_dumps(json_object_get(root, "value"), JSON_ENCODE_ANY);
        out.push_back(std::string(json_string_value(json_object_get(root, "key"))) + "=" + value);
        free(value);
        json_decref(root);
    }
    return out;
}

// The music volumes the trace shows, in order.
std::vector<double> volumes(const std::string& trace) {
    std::vector<double> out;
    for (const std::string& line : traceEvents(trace, "volume")) {
        json_error_t err;
        json_t* root = json_loads(line.c_str(), 0, &err);
        out.push_back(json_number_value(json_object_get(root, "music")));
        json_decref(root);
    }
    return out;
}

const std::vector<std::string> kLaunchValues{
    "scaleY=false", "adData=0",   "soundState=true", "effectState=true", "firstStart=true", "touchState=true",
    "bannerAllowed=false", "useCase=2", "load=5", "show=1", "isAdLoaded=false",
    "isOnLoading=false",
};

class HeadlessLaunch : public ::testing::Test {
protected:
    void SetUp() override { dir_ = scratchDir("launch"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // One launch, a second of play (the settings reset hands over to the splash), then the end.
    std::string launch() {
        writeFile(dir_ + "/launch.script", "wait 1\n");
        GameRun run = runGame({"--headless", "--data-dir", dir_ + "/data", "--script", dir_ + "/launch.script",
                               "--trace", dir_ + "/trace.jsonl"});
        EXPECT_EQ(run.status, 0) << run.err;
        return readFile(dir_ + "/trace.jsonl");
    }
    std::string storePath() const { return dir_ + "/data/" + loom::Store::kFileName; }

    // What a run left behind: the player muted the music and a scene had closed the gate
    // when the game was killed.
    void leaveMutedAndGateClosed() {
        loom::Store& store = loom::Store::instance();
        ASSERT_TRUE(store.open(storePath()));
        store.setBool("soundState", false);
        store.setBool("touchState", false);
        store.close();
    }
    bool storedBool(const char* key) {
        loom::Store& store = loom::Store::instance();
        store.open(storePath());
        bool value = store.getBool(key, false);
        store.close();
        return value;
    }

    // The launch values come as one run of writes; before them only the first screen's
    // base opening the gate.
    static void expectLaunchValues(const std::string& trace) {
        std::vector<std::string> writes = storeWrites(trace);
        auto first = std::find(writes.begin(), writes.end(), "scaleY=false");
        ASSERT_NE(first, writes.end()) << trace;
        for (auto it = writes.begin(); it != first; ++it) EXPECT_EQ(*it, "touchState=true");
        ASSERT_GE(static_cast<size_t>(writes.end() - first), kLaunchValues.size());
        EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(kLaunchValues.size())), kLaunchValues);
    }
    // The settings reset's own sound service read the store before the reset wrote it;
    // the splash's reads the true it wrote.
    static void expectMusicOn(const std::string& trace) {
        std::vector<double> v = volumes(trace);
        ASSERT_GE(v.size(), 2u);
        EXPECT_EQ(v.front(), 0.0);
        EXPECT_EQ(v.back(), 1.0);
        bool splash = false;
        for (const std::string& s : traceEvents(trace, "scene")) {
            splash |= s.find("\"name\":\"Splash\"") != std::string::npos;
        }
        EXPECT_TRUE(splash) << "the settings reset did not hand over";
    }

    std::string dir_;
};

}  // namespace

TEST_F(HeadlessLaunch, AFirstLaunchOnAnEmptyStoreStartsWithMusicOnAndTheGateOpen) {
    std::string trace = launch();
    expectLaunchValues(trace);
    expectMusicOn(trace);
    EXPECT_TRUE(storedBool("soundState"));
    EXPECT_TRUE(storedBool("touchState"));
}

TEST_F(HeadlessLaunch, ALaunchOverAMutedGateClosedStoreStartsWithMusicOnAndTheGateOpen) {
    std::string first = launch();
    leaveMutedAndGateClosed();
    ASSERT_FALSE(storedBool("soundState"));
    ASSERT_FALSE(storedBool("touchState"));

    std::string second = launch();
    expectLaunchValues(second);
    expectMusicOn(second);
    EXPECT_TRUE(storedBool("soundState"));
    EXPECT_TRUE(storedBool("touchState"));
    // The store's history does not change what a launch writes.
    EXPECT_EQ(storeWrites(first), storeWrites(second));
}
