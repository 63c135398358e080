/*
 * SdlMixerBackend is run here on actual MP3 files, mostly by direct calls and once from behind
 * Audio. The fixture selects SDL's dummy driver and writes two tones, which the tests play as
 * music or as effects while asking the backend for its state. Effect ids get the closest look,
 * since they must stay tied to one sound while channels are reused and added. The last test plays
 * one script on the recording device and then on the mixer, and expects the same trace from both.
 */
#include "engine/audio/sdl_mixer_backend.h"

#include <filesystem>
#include <functional>
#include <set>

#include "support/audio_fixture.h"
#include "tools/assetgen/tone_mp3.h"

using namespace loom;
using loom::testing::AudioTest;
using loom::testing::ScopedEnv;

// The real mixer on SDL's dummy driver: it mixes in real time without a sound card.
// Every effect whose state a test reads loops, so none can end while the test runs.
class SdlMixer : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The folder must exist first, since the tone writer fails on a path whose directory is
        // missing.
        std::filesystem::create_directories(assetPath("sounds"));
        ASSERT_TRUE(assetgen::writeToneMp3(assetPath("sounds/low.mp3"), 0.5, 440.0));
        ASSERT_TRUE(assetgen::writeToneMp3(assetPath("sounds/high.mp3"), 0.5, 660.0));
        low = assetPath("sounds/low.mp3");
        high = assetPath("sounds/high.mp3");
    }
    // One string serves as both name and path, because these tests call the backend directly and
    // skip Audio's name lookup.
    static SoundRequest looping(const std::string& path) { return {path, path, true}; }

    std::string low, high;

private:
    // As a member it is set before SetUp and the test body run, so it is in place when a test
    // constructs its mixer.
    ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
};

TEST_F(SdlMixer, PlaysMusicUntilStoppedAndAtVolumeZero) {
    SdlMixerBackend mixer;
    ASSERT_TRUE(mixer.deviceOpen());
    EXPECT_FALSE(mixer.isMusicPlaying());

    mixer.playMusic(looping(low));
    EXPECT_TRUE(mixer.isMusicPlaying());
    // Volume 0 is not a stop: the music must still count as playing.
    mixer.setMusicVolume(0.0f);
    EXPECT_TRUE(mixer.isMusicPlaying());
    mixer.stopMusic();
    EXPECT_FALSE(mixer.isMusicPlaying());

    // Again from the data kept after the stop, then another file in its place.
    mixer.playMusic(looping(low));
    EXPECT_TRUE(mixer.isMusicPlaying());
    mixer.playMusic(looping(high));
    EXPECT_TRUE(mixer.isMusicPlaying());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SdlMixer, AnEffectIdFollowsItsSoundThroughPauseResumeAndStop) {
    SdlMixerBackend mixer;
    ASSERT_TRUE(mixer.deviceOpen());
    SoundRequest request = looping(low);
    request.pan = -0.5f;
    request.gain = 0.5f;
    unsigned id = mixer.playEffect(request);
    ASSERT_NE(id, 0u);

    // The steps run in order on one effect. The first does nothing and so reads the state right
    // after the start. The last shows that resume is no restart: a stopped id stays at None.
    const std::pair<std::function<void()>, EffectState> steps[] = {
        {[] {}, EffectState::Playing},
        {[&] { mixer.pauseEffect(id); }, EffectState::Paused},
        {[&] { mixer.resumeEffect(id); }, EffectState::Playing},
        {[&] { mixer.stopEffect(id); }, EffectState::None},
        {[&] { mixer.resumeEffect(id); }, EffectState::None},
    };
    for (const auto& [step, expected] : steps) {
        step();
        EXPECT_EQ(mixer.effectState(id), expected);
    }
}

TEST_F(SdlMixer, AStaleIdNeverReachesTheNextSoundOnItsChannel) {
    SdlMixerBackend mixer;
    ASSERT_TRUE(mixer.deviceOpen());
    unsigned first = mixer.playEffect(looping(low));
    mixer.stopEffect(first);
    // The stop has freed a channel, so this sound may land on the one the first had. An id that
    // stood for the channel alone would then let the calls below pause or stop the wrong sound.
    unsigned second = mixer.playEffect(looping(high));
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);

    mixer.pauseEffect(first);
    mixer.stopEffect(first);
    EXPECT_EQ(mixer.effectState(first), EffectState::None);
    EXPECT_EQ(mixer.effectState(second), EffectState::Playing);
}

TEST_F(SdlMixer, ChannelsAreAddedAsEffectsNeedThemAndStopAllEndsThemAll) {
    SdlMixerBackend mixer;
    ASSERT_TRUE(mixer.deviceOpen());
    mixer.playMusic(looping(high));
    // This is more than twice the starting number of channels, so the effects can't all play
    // unless channels are added.
    const int count = SdlMixerBackend::kFirstChannels * 2 + 5;
    // A set drops duplicates, so its size equals the count only if every id is different. A failed
    // play would put in 0, which is checked separately.
    std::set<unsigned> ids;
    for (int i = 0; i < count; ++i) ids.insert(mixer.playEffect(looping(i % 2 ? low : high)));
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    EXPECT_EQ(ids.count(0u), 0u);
    EXPECT_GE(mixer.channelCount(), count);
    // The early effects must still be playing too: adding channels may not cut off sounds already
    // started.
    for (unsigned id : ids) EXPECT_EQ(mixer.effectState(id), EffectState::Playing);

    mixer.stopAllEffects();
    for (unsigned id : ids) EXPECT_EQ(mixer.effectState(id), EffectState::None);
    EXPECT_TRUE(mixer.isMusicPlaying());
}

TEST_F(SdlMixer, AFileThatDoesNotDecodePlaysNothingWithOneWarning) {
    SdlMixerBackend mixer;
    ASSERT_TRUE(mixer.deviceOpen());
    // The file exists, so the failure comes from decoding it and not from looking it up.
    std::string junk = addAsset("sounds/junk.mp3", "this is not a sound");
    EXPECT_EQ(mixer.playEffect({junk, junk}), 0u);
    EXPECT_EQ(mixer.playEffect({junk, junk}), 0u);
    mixer.playMusic({junk, junk, true});
    EXPECT_FALSE(mixer.isMusicPlaying());
    // Two tries as an effect and one as music share a single warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("junk.mp3"), std::string::npos);
}

TEST_F(SdlMixer, WithoutADeviceItGoesOnSilentlyLikeTheRecordingDevice) {
    // It is declared before the mixer, so the unknown driver name is already set when the
    // constructor tries to open a device.
    ScopedEnv broken("SDL_AUDIODRIVER", "no-such-driver");
    SdlMixerBackend mixer;
    EXPECT_FALSE(mixer.deviceOpen());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no sound device"), std::string::npos);

    mixer.playMusic(looping(low));
    // Without a device the backend still keeps the state a game can ask for: music playing,
    // effects with ids, paused or stopped.
    EXPECT_TRUE(mixer.isMusicPlaying());
    unsigned id = mixer.playEffect(looping(high));
    EXPECT_NE(id, 0u);
    mixer.pauseEffect(id);
    EXPECT_EQ(mixer.effectState(id), EffectState::Paused);
    mixer.stopAllEffects();
    EXPECT_EQ(mixer.effectState(id), EffectState::None);
    mixer.stopMusic();
    EXPECT_FALSE(mixer.isMusicPlaying());
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(SdlMixer, TheTraceIsTheSameWhicheverDevicePlays) {
    // The script captures nothing and reaches the device through Audio, so the installed backend
    // is all that differs between the two runs.
    auto script = [] {
        Audio& audio = Audio::instance();
        audio.setMusicVolume(1.0f);
        audio.playMusic("low.mp3", true);
        unsigned id = audio.playEffect("sounds/high.mp3", true);
        audio.playEffect("missing.mp3");
        audio.setMusicVolume(0.0f);
        audio.stopEffect(id);
        audio.playEffect("high.mp3");
        audio.stopAllEffects();
        audio.stopMusic();
    };
    script();
    std::vector<std::string> recorded = soundTrace();
    // Eight lines are two volume changes, three sounds started and three stops. The missing file
    // adds none.
    ASSERT_EQ(recorded.size(), 8u);

    Audio::instance().setBackend(std::make_unique<SdlMixerBackend>());
    // Taken after the swap, so the second slice starts with the script itself.
    size_t from = trace.size();
    script();
    EXPECT_EQ(soundTrace(from), recorded);
    EXPECT_FALSE(Audio::instance().isMusicPlaying());
}
