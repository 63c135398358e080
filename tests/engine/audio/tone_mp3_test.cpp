/*
 * The tone writer is tested by a round trip: a file is written, loaded through SDL_mixer, and its
 * decoded samples are measured for length, pitch and loudness. The fixture opens the mixer itself,
 * because SDL_mixer decodes chunks into the format of the open device. The remaining tests compare
 * raw file bytes to show that output is repeatable, and check that unusable input is refused
 * without leaving a file.
 */
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/audio_fixture.h"
#include "tools/assetgen/tone_mp3.h"

using loom::assetgen::writeToneMp3;
using loom::testing::AudioTest;
using loom::testing::ScopedEnv;

namespace {

// A file that can't be opened gives an empty string, so two missing files would compare equal.
// Callers should check for content first.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Decoded {
    long frames = 0;
    long crossings = 0;  // swings of the first channel from one side of 0 to the other
    double peak = 0.0;   // 0..1 of full scale
};

// Reads the decoded samples of a chunk in the mixer's format (16-bit, `channels` wide).
Decoded measure(const Mix_Chunk& chunk, int channels) {
    Decoded d;
    const auto* samples = reinterpret_cast<const int16_t*>(chunk.abuf);
    // alen counts bytes, and a frame holds one 2-byte sample per channel. In stereo, 176400 bytes
    // make 44100 frames.
    d.frames = static_cast<long>(chunk.alen / (2u * static_cast<unsigned>(channels)));
    // Only swings past a threshold count, so decoder noise around 0 adds none.
    constexpr int kThreshold = 600;
    // The last side clearly reached, or 0 before the first. Samples within the threshold leave it
    // alone, so 700, 100, -50, -700 count as one crossing, at the last sample.
    int side = 0;
    for (long i = 0; i < d.frames; ++i) {
        int s = samples[i * channels];
        // Dividing by 32768 keeps the lowest sample, -32768, at exactly 1.0.
        d.peak = std::max(d.peak, std::abs(s) / 32768.0);
        int now = s > kThreshold ? 1 : (s < -kThreshold ? -1 : 0);
        if (now != 0 && side != 0 && now != side) ++d.crossings;
        if (now != 0) side = now;
    }
    return d;
}

}  // namespace

class ToneMp3 : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        opened_ = true;
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after an ASSERT in SetUp has failed, so the flag keeps a
        // mixer that never opened from being closed. The mixer is closed before the audio
        // subsystem it uses.
        if (opened_) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        AudioTest::TearDown();
    }

private:
    ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
    bool opened_ = false;
};

TEST_F(ToneMp3, WritesAnMp3ThatSdlMixerDecodesAtItsLengthAndPitch) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Rate and channel count are read back from the open mixer, since the decoded frames are in
    // its format.
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    ASSERT_EQ(format, AUDIO_S16SYS);
    struct Case {
        double seconds;
        double hz;
    };
    // The first case, 0.5 s at 440 Hz, expects 22050 frames at a rate of 44100, within 1 %, and
    // 440 crossings, within about 13.
    for (Case c : {Case{0.5, 440.0}, Case{1.5, 660.0}}) {
        SCOPED_TRACE(c.hz);
        std::string path = assetPath("tone.mp3");
        ASSERT_TRUE(writeToneMp3(path, c.seconds, c.hz));

        // The file is loaded twice: as music for its type and duration, then as a chunk for its
        // samples.
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        EXPECT_EQ(Mix_GetMusicType(music), MUS_MP3);
        EXPECT_NEAR(Mix_MusicDuration(music), c.seconds, 0.01);
        Mix_FreeMusic(music);

        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        Decoded d = measure(*chunk, channels);
        Mix_FreeChunk(chunk);
        EXPECT_NEAR(d.frames, c.seconds * rate, 0.01 * c.seconds * rate) << "decoded frames";
        // Two sign changes a cycle: the pitch survives the round trip.
        EXPECT_NEAR(d.crossings, 2.0 * c.hz * c.seconds, 0.03 * 2.0 * c.hz * c.seconds);
        // A quiet placeholder, but not silence.
        EXPECT_GT(d.peak, 0.18);
        EXPECT_LT(d.peak, 0.32);
    }
}

TEST_F(ToneMp3, TheSameToneAlwaysGivesTheSameBytes) {
    ASSERT_TRUE(writeToneMp3(assetPath("a.mp3"), 0.3, 500.0));
    ASSERT_TRUE(writeToneMp3(assetPath("b.mp3"), 0.3, 500.0));
    ASSERT_TRUE(writeToneMp3(assetPath("c.mp3"), 0.3, 520.0));
    // Without this check, two empty reads would pass the comparison below.
    EXPECT_FALSE(bytesOf(assetPath("a.mp3")).empty());
    EXPECT_EQ(bytesOf(assetPath("a.mp3")), bytesOf(assetPath("b.mp3")));
    // Only the pitch differs, which shows that the bytes depend on the input.
    EXPECT_NE(bytesOf(assetPath("a.mp3")), bytesOf(assetPath("c.mp3")));
}

TEST_F(ToneMp3, RefusesATimeOrPitchThatMakesNoSoundAndAnUnwritablePath) {
    struct Case {
        const char* what;
        double seconds;
        double hz;
    };
    // NaN fails every ordered comparison, so a plain test for "zero or less" would let it through.
    // The last time is positive, yet at 44100 samples a second it covers only about 0.00004 of a
    // sample.
    const Case cases[] = {{"no time", 0.0, 440.0},        {"negative time", -1.0, 440.0},
                          {"no pitch", 1.0, 0.0},         {"NaN time", std::nan(""), 440.0},
                          {"endless pitch", 1.0, INFINITY}, {"shorter than a sample", 1e-9, 440.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(writeToneMp3(assetPath("bad.mp3"), c.seconds, c.hz));
        // All cases share one path, so a file left behind by one would make the later ones fail
        // too.
        EXPECT_FALSE(std::filesystem::exists(assetPath("bad.mp3")));
    }
    EXPECT_FALSE(writeToneMp3(assetPath("no/such/dir/tone.mp3"), 0.2, 440.0));
}
