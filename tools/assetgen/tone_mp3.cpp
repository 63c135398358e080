/*
 * Builds a sine tone in memory as an MP3 and writes it to disk in one go. writeToneMp3 checks its
 * arguments, opens a configured encoder, and has encodeTone generate samples block by block and
 * append the compressed bytes to one vector. Order matters: the encoder must be flushed before the
 * info frame can be fetched and copied over the start of that vector.
 */
#include "tools/assetgen/tone_mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

namespace loom::assetgen {

namespace {

using Encoder = std::unique_ptr<lame_global_flags, decltype(&lame_close)>;

Encoder openEncoder(const ToneOptions& options) {
    Encoder lame(lame_init(), &lame_close);
    if (!lame) return lame;
    lame_set_in_samplerate(lame.get(), options.sampleRate);
    lame_set_out_samplerate(lame.get(), options.sampleRate);
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_brate(lame.get(), options.bitrateKbps);
    lame_set_quality(lame.get(), 5);
    // The info frame in front tells decoders the encoder's delay and padding, so
    // a looping placeholder loops without a gap.
    lame_set_bWriteVbrTag(lame.get(), 1);
    // Resetting closes the encoder, so callers have one null check for both a failed init and
    // rejected settings.
    if (lame_init_params(lame.get()) < 0) lame.reset();
    return lame;
}

// Sample `i` of the tone, faded at both ends.
int16_t toneSample(long i, long total, double hz, const ToneOptions& options) {
    double t = static_cast<double>(i) / options.sampleRate;
    // At 44100 Hz and 0.01 s this is 441 samples; the minimum of 1 keeps the divisions below from
    // dividing by zero.
    long fade = std::max(1L, static_cast<long>(options.fadeSeconds * options.sampleRate));
    // The first and last samples get 0. A tone shorter than two fades peaks below full level.
    double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(total - 1 - i) / fade});
    double value = options.amplitude * envelope * std::sin(2.0 * std::numbers::pi * hz * t);
    return static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// The encoder leaves the first frame blank until the lengths are known; fill it in.
bool fillInfoFrame(lame_global_flags* lame, std::vector<unsigned char>& out) {
    std::vector<unsigned char> frame(2880);
    size_t size = lame_get_lametag_frame(lame, frame.data(), frame.size());
    // LAME returns the size it needs when the buffer is too small, so a larger value means nothing
    // was copied.
    if (size == 0 || size > frame.size() || size > out.size()) return false;
    std::copy(frame.begin(), frame.begin() + static_cast<long>(size), out.begin());
    return true;
}

// Encodes the whole tone block by block into `out`.
bool encodeTone(lame_global_flags* lame, long total, double hz, const ToneOptions& options,
                std::vector<unsigned char>& out) {
    constexpr int kBlock = 4096;
    std::vector<int16_t> pcm(kBlock);
    // LAME's worst case for one call: 1.25 bytes per sample plus 7200, which also covers the
    // flush.
    std::vector<unsigned char> mp3(kBlock * 5 / 4 + 7200);
    for (long done = 0; done < total;) {
        int n = static_cast<int>(std::min<long>(kBlock, total - done));
        for (int k = 0; k < n; ++k) pcm[k] = toneSample(done + k, total, hz, options);
        int bytes = lame_encode_buffer(lame, pcm.data(), pcm.data(), n, mp3.data(), static_cast<int>(mp3.size()));
        if (bytes < 0) return false;
        out.insert(out.end(), mp3.begin(), mp3.begin() + bytes);
        done += n;
    }
    int bytes = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
    if (bytes < 0) return false;
    out.insert(out.end(), mp3.begin(), mp3.begin() + bytes);
    return fillInfoFrame(lame, out);
}

}  // namespace

bool writeToneMp3(const std::string& path, double seconds, double hz, const ToneOptions& options) {
    // The negated comparisons also reject NaN.
    if (!(seconds > 0.0) || !(hz > 0.0) || !std::isfinite(seconds) || !std::isfinite(hz)) return false;
    if (options.sampleRate <= 0) return false;
    long total = std::lround(seconds * options.sampleRate);
    if (total < 1) return false;
    Encoder lame = openEncoder(options);
    if (!lame) return false;
    std::vector<unsigned char> bytes;
    if (!encodeTone(lame.get(), total, hz, options, bytes)) return false;
    // Opened only after encoding succeeds, so a failed encode leaves an existing file untouched.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out buffered write errors; a failed open also ends up here as false.
    return static_cast<bool>(file.flush());
}

}  // namespace loom::assetgen
