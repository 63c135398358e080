// The game binary run headless against the loopback promotion server: the splash's
// downloads store both configurations, take the start configuration's values and put
// the three images in place; a bad server leaves every promotion key as the launch
// wrote it; either way the back key opens the exit dialog within 3 s of each screen's
// entry, and the same run gives the same trace.

#include <gtest/gtest.h>
#include <jansson.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/support/promo_server.h"
#include "host/run_game.h"
#include "host/trace_reader.h"

using namespace loom::testing;

namespace {

PromoServer* g_server = nullptr;

// Every value the trace stored under `key`, in order, as compact JSON ("3", "true",
// "\"NULL\"").
std::vector<std::string> storedValues(const std::string& trace, const std::string& key) {
    std::vector<std::string> values;
    for (const std::string& line : traceEvents(trace, "store")) {
        json_error_t err;
        json_t* root = json_loads(line.c_str(), 0, &err);
        if (!root) continue;
        if (const char* k = json_string_value(json_object_get(root, "key")); k && key == k) {
            char* text = json_dumps(json_object_get(root, "value"), JSON_ENCODE_ANY | JSON_COMPACT);
            values.emplace_back(text ? text : "");
            free(text);
        }
        json_decref(root);
    }
    return values;
}

std::string lastStored(const std::string& trace, const std::string& key) {
    std::vector<std::string> values = storedValues(trace, key);
    return values.empty() ? std::string() : values.back();
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Replaces every occurrence of `what` in `text`.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

class HeadlessPromotion : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_server = new PromoServer();
        if (!g_server->start()) {
            delete g_server;
            g_server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete g_server;
        g_server = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(g_server, nullptr) << "the promotion test server did not start";
        dir_ = scratchDir("promo");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // One launch against the server (or its variant) through `script`; the trace.
    std::string play(const std::string& variant, const std::string& script, const std::string& run = "run",
                     const std::vector<std::string>& extra = {}) {
        std::string data = dataDir(run);
        writeFile(dir_ + "/" + run + ".script", script);
        std::vector<std::string> args{"--headless", "--seed", "1", "--data-dir", data, "--promo-url",
                                      g_server->base(variant), "--script", dir_ + "/" + run + ".script",
                                      "--trace", dir_ + "/" + run + ".jsonl"};
        args.insert(args.end(), extra.begin(), extra.end());
        GameRun game = runGame(args);
        EXPECT_EQ(game.status, 0) << game.err;
        return readFile(dir_ + "/" + run + ".jsonl");
    }
    std::string dataDir(const std::string& run) const { return dir_ + "/" + run + "-data"; }

    // The back key opened the dialog of `layout` within 3 s of `scene`'s entry.
    static void expectDialogWithinThreeSeconds(const std::string& trace, const std::string& scene,
                                               const std::string& layout) {
        TraceReader reader(trace);
        std::optional<double> entered = reader.sceneAt(scene, "enter");
        ASSERT_TRUE(entered) << scene << " never came";
        std::optional<TraceEvent> opened = reader.first("anim", "name", "exitIn", *entered);
        ASSERT_TRUE(opened) << "the back key opened no dialog on " << scene;
        EXPECT_EQ(opened->get("file"), layout) << scene;
        EXPECT_LE(opened->t - *entered, 3.0) << scene;
    }

    std::string dir_;
};

// To the main menu, the back key a second after its entry and again to close it.
const char* const kBackOnTheMenu =
    "until MainMenu within 30\n"
    "wait 1\n"
    "back\n"
    "wait 1\n"
    "back\n"
    "wait 1\n";

TEST_F(HeadlessPromotion, AGoodServerFillsEveryPromotionKeyAndTheMenuOpensThePromotionDialog) {
    std::string trace = play("", kBackOnTheMenu);
    std::string data = dataDir("run");

    // Both replies arrived and were stored as sent.
    TraceReader reader(trace);
    int replies = 0;
    for (const TraceEvent& e : reader.find("http", "tag", "Get Response")) {
        if (e.line.find("\"status\":200") != std::string::npos) ++replies;
    }
    EXPECT_GE(replies, 2);
    EXPECT_EQ(lastStored(trace, "rulesExitMetaResponce").rfind("\"<ids>com.lumenkite.PetSalon,", 0), 0u);
    EXPECT_EQ(lastStored(trace, "rulesMetaResponce").rfind("\"adSwitch=on|newSwitch=on|useCase=3|load=2|show=4|", 0),
              0u);
    // The start configuration's values replace every launch value.
    EXPECT_EQ(storedValues(trace, "useCase"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(storedValues(trace, "load"), (std::vector<std::string>{"5", "2"}));
    EXPECT_EQ(storedValues(trace, "show"), (std::vector<std::string>{"1", "4"}));

    // The three images in the data directory, their paths stored, their flags set.
    for (const char* name : {"exitImage.png", "adImage.png", "newImage.png"}) {
        EXPECT_TRUE(std::filesystem::exists(data + "/" + name)) << name;
    }
    EXPECT_EQ(lastStored(trace, "exitImagePath"), quoted(data + "/exitImage.png"));
    EXPECT_EQ(lastStored(trace, "adImagePath"), quoted(data + "/adImage.png"));
    EXPECT_EQ(lastStored(trace, "newImagePath"), quoted(data + "/newImage.png"));
    EXPECT_EQ(lastStored(trace, "downloadExitImageComplete"), "true");
    // Set on arrival and cleared again.
    EXPECT_EQ(storedValues(trace, "downloadAdImageComplete"), (std::vector<std::string>{"false", "true", "false"}));
    EXPECT_EQ(storedValues(trace, "downloadThumbImageComplete"), (std::vector<std::string>{"false", "true", "false"}));
    EXPECT_EQ(lastStored(trace, "laodingImages"), "false");

    // With the exit image on disk the menu's dialog is the promotion layout.
    expectDialogWithinThreeSeconds(trace, "MainMenu", "exitMenuPort.csb");
    EXPECT_TRUE(reader.first("anim", "name", "exitOut")) << "the second back key did not close the dialog";
}

TEST_F(HeadlessPromotion, TheSameRunTwiceGivesTheSameTrace) {
    std::string first = play("", kBackOnTheMenu, "first");
    std::string second = play("", kBackOnTheMenu, "second");
    ASSERT_FALSE(first.empty());
    // Only the data directory, where the images go, differs.
    EXPECT_EQ(replaced(first, dataDir("first"), "DATA"), replaced(second, dataDir("second"), "DATA"));
}

// An exit image whose header declares 20000 x 20000 pixels is refused from its header
// as it lands: never kept, its flag never set, the refusal in the log, and the menu's
// dialog the default one. A good image and the bound itself go through.
struct ExitImageCase {
    const char* variant;
    bool kept;
};

class HeadlessExitImage : public HeadlessPromotion, public ::testing::WithParamInterface<ExitImageCase> {};

TEST_P(HeadlessExitImage, IsTakenOnlyWithinTheBound) {
    const ExitImageCase& c = GetParam();
    std::string trace = play(c.variant, kBackOnTheMenu);
    std::string data = dataDir("run");
    TraceReader reader(trace);
    EXPECT_EQ(std::filesystem::exists(data + "/exitImage.png"), c.kept);
    EXPECT_EQ(lastStored(trace, "downloadExitImageComplete"), c.kept ? "true" : "false");
    bool refused = false;
    for (const TraceEvent& e : reader.find("log")) {
        if (e.get("text").find("exitLoader failed: 20000 x 20000 pixels is above 2048 x 2048") != std::string::npos) {
            refused = true;
        }
    }
    EXPECT_EQ(refused, !c.kept);
    // The other two images are unaffected.
    EXPECT_TRUE(std::filesystem::exists(data + "/adImage.png"));
    expectDialogWithinThreeSeconds(trace, "MainMenu", c.kept ? "exitMenuPort.csb" : "exitMenu.csb");
}

INSTANTIATE_TEST_SUITE_P(HeadlessPromotion, HeadlessExitImage,
                         ::testing::Values(ExitImageCase{"size-400x400", true}, ExitImageCase{"size-lie", false}),
                         [](const ::testing::TestParamInfo<ExitImageCase>& p) {
                             return std::string(p.param.kept ? "Good400" : "Declares20000");
                         });

// A bad server: the menu, its dialog, the play button, the level map and its dialog.
const char* const kMenuThenMap =
    "until MainMenu within 30\n"
    "wait 1\n"
    "back\n"
    "wait 0.5\n"
    "back\n"
    "wait 4\n"
    "tap @playBtn\n"
    "until GamePlaySceneSelection within 10\n"
    "wait 1\n"
    "back\n"
    "wait 1\n";

class BadHeadlessServer : public HeadlessPromotion, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadHeadlessServer, ReachesTheMenuWithTheLaunchValuesAndEveryBackKeyOpensTheDefaultDialog) {
    // A server that never answers costs the one-second time-out a request.
    std::string trace = play(GetParam(), kMenuThenMap, "run", {"--net-timeout", "1"});
    TraceReader reader(trace);
    ASSERT_TRUE(reader.sceneAt("MainMenu", "enter"));
    expectDialogWithinThreeSeconds(trace, "MainMenu", "exitMenu.csb");
    expectDialogWithinThreeSeconds(trace, "GamePlaySceneSelection", "exitMenu.csb");

    // The configuration was asked for and never taken.
    EXPECT_FALSE(reader.find("http", "tag", "Get Response").empty());
    EXPECT_EQ(storedValues(trace, "useCase"), std::vector<std::string>{"2"});
    EXPECT_EQ(storedValues(trace, "load"), std::vector<std::string>{"5"});
    EXPECT_EQ(storedValues(trace, "show"), std::vector<std::string>{"1"});
    // An unusable reply may write "NULL" again; nothing else is ever stored.
    auto onlyEver = [&](const char* key, const std::string& value) {
        std::vector<std::string> values = storedValues(trace, key);
        EXPECT_FALSE(values.empty()) << key;
        for (const std::string& v : values) EXPECT_EQ(v, value) << key;
    };
    for (const char* key :
         {"rulesMetaResponce", "rulesExitMetaResponce", "exitImagePath", "adImagePath", "newImagePath"}) {
        onlyEver(key, "\"NULL\"");
    }
    for (const char* key : {"downloadExitImageComplete", "downloadAdImageComplete", "downloadThumbImageComplete"}) {
        onlyEver(key, "false");
    }
    EXPECT_EQ(lastStored(trace, "laodingImages"), "false");
    for (const char* name : {"exitImage.png", "adImage.png", "newImage.png"}) {
        EXPECT_FALSE(std::filesystem::exists(dataDir("run") + "/" + name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(HeadlessPromotion, BadHeadlessServer,
                         ::testing::Values("404", "500", "garbage", "truncated", "oversized", "never"));

}  // namespace
