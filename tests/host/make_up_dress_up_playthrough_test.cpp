// Levels 8 and 9 played by the game binary from --start, with a runner script, and read
// back from the trace: the intros' beats after the fade (R), a category refused before
// the gate opens, a category press, a pick and its landing, a photo that stays, and next
// from level 8 into level 9 and from 9 onto the stage.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/run_game.h"
#include "host/playthrough.h"
#include "host/trace_reader.h"

using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr double kTol = kFrame + 1e-3;

const char* const kScript = R"(until GamePlaySceneMakeUp ready within 5
wait 2.2
log early
tap @btn_0
wait 0.4
log open
tap @btn_0
wait 0.4
log pick
tap @grid/#003
wait 1.2
log photo
tap @capture
wait 4
log next
tap @next
until GamePlaySceneDressUp ready within 5
wait 2.2
log early
tap @btn_grid/btn_0
wait 0.6
log open
tap @btn_grid/btn_4
wait 0.4
log pick
tap @grid/#402
wait 1.2
log photo
tap @capture
wait 4
log next
tap @next
until GamePlaySceneStage ready within 5
)";

class PickerPlaythrough : public LevelPlaythrough {
protected:
    static void SetUpTestSuite() { playOnce("make-up-dress-up", "GamePlaySceneMakeUp", kScript); }
    // The time of the n-th note with this text (0 the first).
    static double note(const std::string& text, int n) {
        auto notes = trace().find("note", "text", text);
        EXPECT_GT(static_cast<int>(notes.size()), n) << "no note " << text;
        return static_cast<int>(notes.size()) > n ? notes[n].t : -1.0;
    }
    static std::vector<TraceEvent> of(const std::vector<TraceEvent>& events, const std::string& ev,
                                      const std::string& key = "", const std::string& value = "") {
        std::vector<TraceEvent> out;
        for (const TraceEvent& e : events) {
            if (e.ev == ev && (key.empty() || e.get(key) == value)) out.push_back(e);
        }
        return out;
    }
    static bool claimed(const TraceEvent& down) { return down.line.find("\"claimed\":true") != std::string::npos; }

    // One level's beats: its scene, voice-over, tree files, cLevel written by next, the
    // scene next leads to, and its index among the script's levels.
    void playsThrough(const char* scene, const char* voice, const char* rootFile, const char* girlFile,
                      int written, const char* following, int n);

};

TEST_F(PickerPlaythrough, TheRunEndsWithTheScriptAndEveryLineIsAnEvent) {
    EXPECT_EQ(run().status, 0) << run().err;
    EXPECT_EQ(trace().badLines(), 0);
    ASSERT_TRUE(trace().sceneAt("GamePlaySceneStage").has_value());
}

void PickerPlaythrough::playsThrough(const char* scene, const char* voice, const char* rootFile,
                                     const char* girlFile, int written, const char* following, int n) {
    double from = n == 0 ? 0.0 : *trace().sceneAt("GamePlaySceneDressUp");
    auto ready = trace().sceneAt(scene, "ready", from);
    ASSERT_TRUE(ready.has_value());
    double r = *ready;

    // The intro: the voice-over at R, "inComing" and the jump a second later.
    EXPECT_NEAR(*trace().soundAt(voice, r), r, 1e-3);
    auto coming = trace().first("anim", "name", "inComing", r);
    ASSERT_TRUE(coming.has_value());
    EXPECT_EQ(coming->get("file"), rootFile);
    EXPECT_NEAR(coming->t, r + 1.0, kTol);
    EXPECT_NEAR(*trace().soundAt("jump_0.mp3", r), r + 1.0, kTol);

    // A category at R + 2.2: the gate is still closed, nothing opens.
    double early = note("early", n);
    EXPECT_NEAR(early, r + 2.2, kTol);
    auto earlyDown = trace().first("touch", "phase", "down", early);
    ASSERT_TRUE(earlyDown.has_value());
    EXPECT_FALSE(claimed(*earlyDown));
    double open = note("open", n);
    EXPECT_TRUE(of(trace().between(early, open - 1e-3), "anim", "name", "gridIn").empty());

    // A category press: "gridIn", six stops (one a shown thumbnail), "selection.mp3", refused.
    auto inFrame = [&](double t) { return trace().between(t, t + 1e-3); };
    auto opened = inFrame(open);
    EXPECT_EQ(of(opened, "anim", "name", "gridIn").size(), 1u);
    EXPECT_EQ(of(opened, "sound-stop", "what", "all-effects").size(), 6u);
    EXPECT_EQ(of(opened, "sound", "file", "selection.mp3").size(), 1u);
    auto openDown = of(opened, "touch", "phase", "down");
    ASSERT_EQ(openDown.size(), 1u);
    EXPECT_FALSE(claimed(openDown[0]));

    // A pick: "selectitem.mp3" and "gridOut" at once, claimed; the landing 0.7 s later.
    double pick = note("pick", n);
    auto picked = inFrame(pick);
    EXPECT_EQ(of(picked, "sound", "file", "selectitem.mp3").size(), 1u);
    EXPECT_EQ(of(picked, "anim", "name", "gridOut").size(), 1u);
    auto pickDown = of(picked, "touch", "phase", "down");
    ASSERT_EQ(pickDown.size(), 1u);
    EXPECT_TRUE(claimed(pickDown[0]));
    std::optional<TraceEvent> landing;
    for (const TraceEvent& e : trace().find("sound", "", "", pick)) {
        if (e.get("file").rfind("dress-up/ex_", 0) == 0) {
            landing = e;
            break;
        }
    }
    ASSERT_TRUE(landing.has_value());
    EXPECT_NEAR(landing->t, pick + 0.7, kTol);
    auto reactions = of(inFrame(landing->t), "anim");
    if (n == 0) {
        // Level 8: one of her two moves, on her own file.
        ASSERT_EQ(reactions.size(), 1u);
        EXPECT_EQ(reactions[0].get("file"), girlFile);
        EXPECT_TRUE(reactions[0].get("name") == "ani_0" || reactions[0].get("name") == "ani_1");
    } else {
        // Level 9 with shoes: the hearts, her "ani_0", or nothing.
        ASSERT_LE(reactions.size(), 1u);
        if (!reactions.empty()) {
            bool hearts = reactions[0].get("file") == "hearts.csb" && reactions[0].get("name") == "ani";
            bool girl = reactions[0].get("file") == girlFile && reactions[0].get("name") == "ani_0";
            EXPECT_TRUE(hearts || girl) << reactions[0].line;
        }
    }

    // The photo: camera and completion, the gate closed, the capture written in the next
    // frame with "snap", the gate open 3.5 s after it, and the scene still running.
    double photo = note("photo", n);
    auto pressed = inFrame(photo);
    EXPECT_EQ(of(pressed, "sound", "file", "sounds/camera.mp3").size(), 1u);
    EXPECT_EQ(of(pressed, "sound", "file", "sounds/completion.mp3").size(), 1u);
    auto closed = of(pressed, "store", "key", "touchState");
    ASSERT_FALSE(closed.empty());
    EXPECT_NE(closed.back().line.find("\"value\":false"), std::string::npos);
    auto shot = trace().first("capture", "file", "GalleryImageName.png", photo);
    ASSERT_TRUE(shot.has_value());
    EXPECT_NEAR(shot->t, photo + kFrame, kTol);
    EXPECT_NE(shot->line.find("\"ok\":true"), std::string::npos);
    auto snap = trace().first("anim", "name", "snap", photo);
    ASSERT_TRUE(snap.has_value());
    EXPECT_NEAR(snap->t, shot->t, 1e-3);
    bool reopened = false;
    for (const TraceEvent& e : trace().find("store", "key", "touchState", shot->t)) {
        if (e.line.find("\"value\":true") != std::string::npos) {
            EXPECT_NEAR(e.t, shot->t + 3.5, kTol);
            reopened = true;
            break;
        }
    }
    EXPECT_TRUE(reopened);
    double next = note("next", n);
    EXPECT_TRUE(of(trace().between(photo, next - 1e-3), "scene", "phase", "exit").empty()) << "the scene stays";

    // Next: the level's number under "cLevel", then the following level.
    auto stored = trace().first("store", "key", "cLevel", next);
    ASSERT_TRUE(stored.has_value());
    EXPECT_NEAR(stored->t, next, 1e-3);
    EXPECT_NE(stored->line.find("\"value\":" + std::to_string(written)), std::string::npos) << stored->line;
    auto enter = trace().sceneAt(following, "enter", next);
    ASSERT_TRUE(enter.has_value());
    EXPECT_NEAR(*enter, next, 1e-3);
}

TEST_F(PickerPlaythrough, MakeUpPlaysThroughToTheDressingRoom) {
    playsThrough("GamePlaySceneMakeUp", "play_7.mp3", "MakeUp.csb", "char_MakeUp.csb", 8, "GamePlaySceneDressUp", 0);
}

TEST_F(PickerPlaythrough, DressUpPlaysThroughToTheStage) {
    playsThrough("GamePlaySceneDressUp", "play_8.mp3", "Dressup.csb", "char_Dressup.csb", 9, "GamePlaySceneStage", 1);
}

TEST_F(PickerPlaythrough, DressUpsButtonsBounceAndSheBreathesTwoAndTwoThirdSecondsAfterTheFade) {
    double r = *trace().sceneAt("GamePlaySceneDressUp");
    auto btns = trace().first("anim", "name", "btns", r);
    ASSERT_TRUE(btns.has_value());
    EXPECT_NEAR(btns->t, r + 2.6666, kTol);
    EXPECT_NE(btns->line.find("\"loop\":true"), std::string::npos);
    auto breathing = trace().first("anim", "file", "char_Dressup.csb", r);
    ASSERT_TRUE(breathing.has_value());
    EXPECT_EQ(breathing->get("name"), "breathing");
    EXPECT_NEAR(breathing->t, btns->t, 1e-3);
}

}  // namespace
