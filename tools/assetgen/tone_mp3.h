#pragma once
// Placeholder sounds for the asset pack: a sine tone encoded as a real MP3, so the
// game's sound names resolve to files every decoder accepts.

#include <string>

namespace loom::assetgen {

struct ToneOptions {
    int sampleRate = 44100;
    int bitrateKbps = 64;
    // Peak level of the sine, 0..1; quiet so a placeholder never startles.
    double amplitude = 0.25;
    // Fade in and out over this long to keep the ends free of clicks.
    double fadeSeconds = 0.01;
};

// Writes a mono MP3 of `seconds` of a `hz` sine to `path` (replacing it). False when
// the arguments make no sound, the encoder refuses them or the file cannot be written.
bool writeToneMp3(const std::string& path, double seconds, double hz, const ToneOptions& options = {});

}  // namespace loom::assetgen
