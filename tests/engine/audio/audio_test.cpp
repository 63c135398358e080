/*
 * These tests drive the shared Audio object and check what comes out of it on two sides: the calls
 * a recording device receives and the sound events written to the trace. Small helpers build the
 * expected trace lines, and the device's text form of each call gives the other half. Both records
 * grow during a test, so a test that wants only part of them clears the calls and remembers the
 * trace length first. The later tests cover name lookup, missing files, volume, a change of device
 * and the life of effect ids.
 */
#include <cmath>
#include <functional>

#include "engine/audio/audio.h"
#include "engine/core/diagnostics.h"
#include "support/audio_fixture.h"

using namespace loom;
using loom::testing::AudioTest;

namespace {

// Whole lines are compared as strings, so key order and spacing must match the trace writer
// exactly. The time is fixed at 0.000, which fits only events written before the clock moves.
std::string soundLine(const char* file, const char* kind, bool loop) {
    return std::string(R"({"t":0.000,"ev":"sound","file":")") + file + R"(","kind":")" + kind +
           R"(","loop":)" + (loop ? "true" : "false") + "}";
}

std::string stopLine(const char* what) {
    return std::string(R"({"t":0.000,"ev":"sound-stop","what":")") + what + "\"}";
}

// The value goes in as unquoted text, so the caller writes the number as the trace prints it: "1",
// not "1.0".
std::string volumeLine(const char* music) { return std::string(R"({"t":0.000,"ev":"volume","music":)") + music + "}"; }

}  // namespace

class AudioFront : public AudioTest {
protected:
    // Two files sit under sounds/ and one at the top, so tests can ask for a name with or without
    // the folder.
    void SetUp() override {
        AudioTest::SetUp();
        addAsset("bg.mp3");
        addAsset("sounds/pick.mp3");
        addAsset("sounds/welcome.mp3");
    }
    Audio& audio() { return Audio::instance(); }
};

TEST_F(AudioFront, EachOperationReachesTheDeviceAndTheTraceAsTheGameAskedIt) {
    struct Step {
        const char* what;
        std::function<void(Audio&)> run;
        std::vector<std::string> calls;
        std::vector<std::string> trace;
    };
    // The steps share one device and depend on their order. The three effect steps are given ids
    // 1, 2 and 3, and the pause, resume and stop steps use 1 and 2 as plain numbers. A new effect
    // step placed before them would shift those ids.
    const std::vector<Step> steps = {
        {"music", [](Audio& a) { a.playMusic("bg.mp3", true); }, {"playMusic bg.mp3 loop"},
         {soundLine("bg.mp3", "music", true)}},
        {"volume", [](Audio& a) { a.setMusicVolume(0.5f); }, {"setMusicVolume 0.5"}, {volumeLine("0.5")}},
        {"volume above 1", [](Audio& a) { a.setMusicVolume(2.0f); }, {"setMusicVolume 1"}, {volumeLine("1")}},
        {"volume NaN", [](Audio& a) { a.setMusicVolume(std::nanf("")); }, {"setMusicVolume 0"}, {volumeLine("0")}},
        {"effect", [](Audio& a) { a.playEffect("sounds/pick.mp3"); },
         {"playEffect sounds/pick.mp3 once pitch=1 pan=0 gain=1 -> 1"},
         {soundLine("sounds/pick.mp3", "effect", false)}},
        {"looping effect", [](Audio& a) { a.playEffect("welcome.mp3", true, 1.0f, -0.25f, 0.5f); },
         {"playEffect welcome.mp3 loop pitch=1 pan=-0.25 gain=0.5 -> 2"}, {soundLine("welcome.mp3", "effect", true)}},
        {"pan and gain out of range", [](Audio& a) { a.playEffect("pick.mp3", false, 1.0f, 3.0f, 7.0f); },
         {"playEffect pick.mp3 once pitch=1 pan=1 gain=1 -> 3"}, {soundLine("pick.mp3", "effect", false)}},
        {"pause", [](Audio& a) { a.pauseEffect(2); }, {"pauseEffect 2"}, {}},
        {"resume", [](Audio& a) { a.resumeEffect(2); }, {"resumeEffect 2"}, {}},
        {"stop one", [](Audio& a) { a.stopEffect(1); }, {"stopEffect 1"}, {stopLine("effect")}},
        {"id 0 names nothing",
         [](Audio& a) {
             // A play call that fails returns 0, so a game may hand 0 back unchecked. It must
             // reach neither the device nor the trace.
             a.stopEffect(0);
             a.pauseEffect(0);
             a.resumeEffect(0);
         },
         {},
         {}},
        {"stop all", [](Audio& a) { a.stopAllEffects(); }, {"stopAllEffects"}, {stopLine("all-effects")}},
        {"stop music", [](Audio& a) { a.stopMusic(); }, {"stopMusic"}, {stopLine("music")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Only the list of calls is emptied. The device goes on counting ids, which is why the
        // looping effect gets 2 rather than 1.
        recorder().clearCalls();
        // Remembering the length limits the comparison to lines this step adds.
        size_t traceFrom = trace.size();
        step.run(audio());
        EXPECT_EQ(recorder().callTexts(), step.calls);
        EXPECT_EQ(soundTrace(traceFrom), step.trace);
    }
    // Values out of range are clamped without a warning: volume 2 becomes 1, NaN becomes 0, pan 3
    // and gain 7 both become 1.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioFront, NamesWithAndWithoutTheSoundsFolderPlayTheSameFile) {
    audio().playEffect("welcome.mp3");
    audio().playEffect("sounds/welcome.mp3");
    audio().playMusic("welcome.mp3", false);
    // This has to be an ASSERT, because the code below indexes the second call.
    ASSERT_EQ(recorder().calls().size(), 3u);
    for (const AudioCall& call : recorder().calls()) EXPECT_EQ(call.sound.path, assetPath("sounds/welcome.mp3"));
    // Only the path is resolved. The name stays as the caller wrote it, and that is the form the
    // call texts and the trace show.
    EXPECT_EQ(recorder().calls()[1].sound.name, "sounds/welcome.mp3");
}

TEST_F(AudioFront, AMissingFilePlaysNothingAndIsReportedOncePerName) {
    audio().playMusic("bg.mp3", true);
    // Dropping the bg.mp3 call lets the check for no calls below speak for the missing files
    // alone, while the device still holds its music.
    recorder().clearCalls();
    size_t traceFrom = trace.size();

    EXPECT_EQ(audio().playEffect("sounds/nothere.mp3"), 0u);
    EXPECT_EQ(audio().playEffect("sounds/nothere.mp3", true), 0u);
    audio().playMusic("sounds/nothere.mp3", true);
    audio().playMusic("gone.mp3", true);

    EXPECT_TRUE(recorder().calls().empty());
    EXPECT_TRUE(recorder().soundingEffects().empty());
    EXPECT_TRUE(soundTrace(traceFrom).empty());
    // The music that was playing goes on.
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_EQ(recorder().music().name, "bg.mp3");
    // Four requests used two missing names. The three for sounds/nothere.mp3, two as effects and
    // one as music, count as one miss, so repeats are matched by name and not by the kind of
    // request.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("sounds/nothere.mp3"), std::string::npos);
    ASSERT_EQ(Diagnostics::misses().size(), 2u);
    EXPECT_EQ(Diagnostics::misses()[0].kind, MissKind::Sound);
    EXPECT_EQ(Diagnostics::misses()[0].what, "sounds/nothere.mp3");
    EXPECT_EQ(Diagnostics::misses()[1].what, "gone.mp3");
}

TEST_F(AudioFront, MutingByVolumeKeepsTheMusicPlayingAndEffectsAtFullGain) {
    audio().playMusic("bg.mp3", true);
    audio().setMusicVolume(0.0f);
    unsigned id = audio().playEffect("sounds/pick.mp3");

    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_EQ(recorder().musicVolume(), 0.0f);
    EXPECT_EQ(audio().effectState(id), EffectState::Playing);
    // The music volume is not multiplied into an effect's gain, so the request still carries 1.
    EXPECT_EQ(recorder().calls().back().sound.gain, 1.0f);

    // Unmuting brings the same music back: nothing starts it again.
    audio().setMusicVolume(1.0f);
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_EQ(audio().musicVolume(), 1.0f);
    // The full list proves the claim above: unmuting sends one volume call and no second
    // playMusic.
    const std::vector<std::string> expected = {"playMusic bg.mp3 loop", "setMusicVolume 0",
                                               "playEffect sounds/pick.mp3 once pitch=1 pan=0 gain=1 -> 1",
                                               "setMusicVolume 1"};
    EXPECT_EQ(recorder().callTexts(), expected);
}

TEST_F(AudioFront, ANewDeviceStartsAtTheVolumeAlreadySet) {
    audio().setMusicVolume(0.0f);
    auto device = std::make_unique<RecordingBackend>();
    // The pointer is taken before the move, because afterwards Audio owns the device and `device`
    // is empty. It stays usable as long as that device is installed.
    RecordingBackend* fresh = device.get();
    audio().setBackend(std::move(device));
    EXPECT_EQ(fresh->musicVolume(), 0.0f);
    // Installing a device passes on the stored volume and nothing else.
    EXPECT_EQ(fresh->callTexts(), std::vector<std::string>{"setMusicVolume 0"});
}

TEST_F(AudioFront, AStaleOrUnknownIdTouchesNoOtherEffect) {
    unsigned once = audio().playEffect("sounds/pick.mp3");
    unsigned looping = audio().playEffect("sounds/welcome.mp3", true);
    ASSERT_NE(once, 0u);
    ASSERT_NE(looping, 0u);
    ASSERT_NE(once, looping);

    audio().stopEffect(once);
    // One id was real and has been stopped, the other was never issued. With ids 1 and 2 the
    // second value is 103.
    for (unsigned stale : {once, once + looping + 100}) {
        audio().pauseEffect(stale);
        audio().stopEffect(stale);
        // Resume comes last, so a stopped effect that wrongly came back would still be playing
        // when the states are read.
        audio().resumeEffect(stale);
    }
    EXPECT_EQ(audio().effectState(once), EffectState::None);
    EXPECT_EQ(audio().effectState(looping), EffectState::Playing);
    EXPECT_EQ(recorder().soundingEffects(), std::vector<std::string>{"sounds/welcome.mp3"});
}

TEST_F(AudioFront, StopAllEndsEveryEffectPausedOrNotButLeavesTheMusic) {
    audio().playMusic("bg.mp3", true);
    // A braced list is evaluated from left to right, so the array holds the ids in the order they
    // were issued. The comparison with issuedIds at the end relies on that.
    unsigned ids[] = {audio().playEffect("pick.mp3"), audio().playEffect("welcome.mp3", true),
                      audio().playEffect("pick.mp3", true)};
    audio().pauseEffect(ids[1]);
    ASSERT_EQ(audio().effectState(ids[1]), EffectState::Paused);

    audio().stopAllEffects();
    for (unsigned id : ids) EXPECT_EQ(audio().effectState(id), EffectState::None);
    EXPECT_TRUE(recorder().soundingEffects().empty());
    EXPECT_TRUE(audio().isMusicPlaying());

    // A paused effect that was stopped does not come back on resume.
    audio().resumeEffect(ids[1]);
    EXPECT_EQ(audio().effectState(ids[1]), EffectState::None);
    EXPECT_EQ(recorder().issuedIds(), std::vector<unsigned>(std::begin(ids), std::end(ids)));
}
