/*
 * Checks each sound request, resolves its file and writes the trace, then passes it to whichever
 * backend is installed. A start runs from name to resolved path to trace event to device; a name
 * that does not resolve ends before the trace, so no start is traced for it. The music volume is
 * kept here as well as in the device, so it survives a change of backend.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/recording_backend.h"
#include "engine/core/diagnostics.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"

namespace loom {

namespace {

// Out-of-range values are pinned to the range; NaN takes the neutral value.
float clampTo(float value, float low, float high, float neutral) {
    // std::clamp would hand NaN straight back, since comparisons with it are false, so it is
    // caught first.
    if (std::isnan(value)) return neutral;
    return std::clamp(value, low, high);
}

void traceStart(std::string_view file, const char* kind, bool loop) {
    if (!Trace::enabled()) return;
    Trace::event("sound").str("file", file).str("kind", kind).boolean("loop", loop).emit();
}

void traceStop(const char* what) {
    if (Trace::enabled()) Trace::event("sound-stop").str("what", what).emit();
}

}  // namespace

Audio& Audio::instance() {
    static Audio* audio = new Audio();
    return *audio;
}

Audio::Audio() : backend_(std::make_unique<RecordingBackend>()) {}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    // backend_ is never left null, which is why the other methods call through it unchecked.
    backend_ = backend ? std::move(backend) : std::make_unique<RecordingBackend>();
    backend_->setMusicVolume(musicVolume_);
}

void Audio::reset() {
    backend_ = std::make_unique<RecordingBackend>();
    musicVolume_ = 1.0f;
    missed_.clear();
}

std::string Audio::locate(std::string_view name) {
    std::string path = FileSystem::instance().resolve(name);
    // emplace reports an insertion only the first time, so a name requested every frame reaches
    // Diagnostics once until reset() clears the set.
    if (path.empty() && missed_.emplace(name).second) Diagnostics::recordMiss(MissKind::Sound, name);
    return path;
}

void Audio::playMusic(std::string_view file, bool loop) {
    std::string path = locate(file);
    if (path.empty()) return;
    traceStart(file, "music", loop);
    backend_->playMusic({std::string(file), std::move(path), loop});
}

void Audio::stopMusic() {
    traceStop("music");
    backend_->stopMusic();
}

void Audio::setMusicVolume(float volume) {
    musicVolume_ = clampTo(volume, 0.0f, 1.0f, 0.0f);
    if (Trace::enabled()) Trace::event("volume").num("music", musicVolume_).emit();
    backend_->setMusicVolume(musicVolume_);
}

unsigned Audio::playEffect(std::string_view file, bool loop, float pitch, float pan, float gain) {
    std::string path = locate(file);
    if (path.empty()) return 0;
    traceStart(file, "effect", loop);
    // The pitch test is also false for NaN, so NaN, zero and negative pitches all become 1. A pan
    // of -3 becomes -1, a NaN pan the centre, and a NaN gain full level.
    return backend_->playEffect({std::string(file), std::move(path), loop, pitch > 0.0f ? pitch : 1.0f,
                                 clampTo(pan, -1.0f, 1.0f, 0.0f), clampTo(gain, 0.0f, 1.0f, 1.0f)});
}

void Audio::pauseEffect(unsigned id) {
    if (id) backend_->pauseEffect(id);
}

void Audio::resumeEffect(unsigned id) {
    if (id) backend_->resumeEffect(id);
}

void Audio::stopEffect(unsigned id) {
    if (!id) return;
    traceStop("effect");
    backend_->stopEffect(id);
}

void Audio::stopAllEffects() {
    traceStop("all-effects");
    backend_->stopAllEffects();
}

}  // namespace loom
