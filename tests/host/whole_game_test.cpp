// The whole game from launch to the photo and back, played by the built-in autoplay
// and read back from the trace: the ten levels in order, each left the way it is left,
// the photo scene, the main menu again; two runs with one seed give the same trace byte
// for byte, and the asset check over the same run finds nothing missing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/run_game.h"
#include "host/trace_reader.h"

using namespace loom::testing;

namespace {

const std::vector<std::string> kLevels{
    "GamePlaySceneWakeUp", "GamePlaySceneCleaning", "GamePlaySceneStitching", "GamePlaySceneStitchingB",
    "GamePlaySceneJeweleryMaking", "GamePlaySceneSpa", "GamePlaySceneHairStyle", "GamePlaySceneMakeUp",
    "GamePlaySceneDressUp", "GamePlaySceneStage"};

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!once_) playOnce();
    }
    // The autoplay once for the whole suite; its folder holds the later runs too.
    static void playOnce() {
        once_ = std::make_unique<Once>();
        once_->dir = scratchDir("whole-game");
        once_->run = runGame({"--headless", "--autoplay", "--seed", "7", "--data-dir", once_->dir + "/data1",
                              "--trace", once_->dir + "/trace1.jsonl"});
        once_->text = readFile(once_->dir + "/trace1.jsonl");
        once_->trace = TraceReader(once_->text);
    }
    static void TearDownTestSuite() {
        if (once_) std::filesystem::remove_all(once_->dir);
        once_.reset();
    }

    static const TraceReader& trace() { return once_->trace; }
    // When the level scene was entered, -1 for never.
    static double entered(const std::string& scene, double from = 0.0) {
        auto t = trace().sceneAt(scene, "enter", from);
        return t ? *t : -1.0;
    }
    static std::string cLevelWrittenBetween(double from, double to) {
        std::string last;
        for (const TraceEvent& e : trace().find("store", "key", "cLevel", from)) {
            if (e.t > to) break;
            size_t at = e.line.find("\"value\":");
            if (at != std::string::npos) last = e.line.substr(at + 8, e.line.find_first_of(",}", at) - at - 8);
        }
        return last;
    }

    struct Once {
        std::string dir;
        GameRun run;
        std::string text;
        TraceReader trace{""};
    };
    inline static std::unique_ptr<Once> once_;
};

}  // namespace

TEST_F(WholeGame, PlaysTheTenLevelsInOrderEachLeftItsWay) {
    EXPECT_EQ(once_->run.status, 0) << once_->run.err;
    double from = 0.0;
    std::vector<double> starts;
    for (const std::string& level : kLevels) {
        double t = entered(level, from);
        ASSERT_GE(t, 0.0) << level << " never came (after " << from << " s)";
        starts.push_back(t);
        from = t;
    }
    // Levels 1 to 7 end on their panel, 8 and 9 leave by next, 10 ends the game.
    for (size_t i = 0; i < 7; ++i) {
        auto pop = trace().first("anim", "name", "popInLevel", starts[i]);
        ASSERT_TRUE(pop) << kLevels[i];
        EXPECT_LT(pop->t, starts[i + 1]) << kLevels[i];
    }
    EXPECT_EQ(cLevelWrittenBetween(starts[7], starts[8]), "8");
    EXPECT_EQ(cLevelWrittenBetween(starts[8], starts[9]), "9");
    auto gameEnd = trace().first("anim", "name", "popInGame", starts[9]);
    ASSERT_TRUE(gameEnd);
    auto photo = trace().sceneAt("GamePlaySceneSnapShot", "enter", gameEnd->t);
    ASSERT_TRUE(photo);
    auto menu = trace().sceneAt("MainMenu", "ready", *photo);
    ASSERT_TRUE(menu) << "the photo scene's home did not lead to the main menu";
    EXPECT_EQ(cLevelWrittenBetween(*photo, *menu), "0");
    auto end = trace().first("end");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->get("reason"), "script done");
}

TEST_F(WholeGame, TwoRunsWithOneSeedGiveTheSameTraceByteForByte) {
    GameRun again = runGame({"--headless", "--autoplay", "--seed", "7", "--data-dir", once_->dir + "/data2", "--trace",
                             once_->dir + "/trace2.jsonl"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readFile(once_->dir + "/trace2.jsonl"), once_->text);
}

TEST_F(WholeGame, TheAssetCheckOverTheWholeRunFindsNothingMissing) {
    GameRun check = runGame({"--check-assets", "--data-dir", once_->dir + "/data3", "--trace", once_->dir + "/trace3.jsonl"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.err.find("missing"), std::string::npos) << check.err;
}
