#pragma once
// The game's one audio engine: background music with a volume, and effects with ids.
// Names resolve through the search paths ("pick.mp3" and "sounds/pick.mp3" alike);
// a missing file plays nothing and is reported once. Every start, stop and volume
// change goes into the trace here, so a run traces the same whatever device plays it.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/audio/audio_backend.h"

namespace loom {

class Audio {
public:
    static Audio& instance();

    // Hands over the device; null installs a silent recording one (the default).
    // The new backend gets the current music volume.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    void playMusic(std::string_view file, bool loop);
    void stopMusic();
    // Clamped to 0..1. Muting is by volume: the music goes on playing.
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }
    bool isMusicPlaying() const { return backend_->isMusicPlaying(); }

    // Plays whatever the music volume is. Returns the effect's id, 0 when nothing played.
    unsigned playEffect(std::string_view file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    // Id 0 (nothing played) and stale ids do nothing.
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);
    void stopAllEffects();
    EffectState effectState(unsigned id) const { return id ? backend_->effectState(id) : EffectState::None; }

    // Back to a fresh silent backend, full volume and no remembered misses (tests).
    void reset();

private:
    Audio();
    // The file for `name`, or empty after reporting the miss (once per name).
    std::string locate(std::string_view name);

    std::unique_ptr<AudioBackend> backend_;
    float musicVolume_ = 1.0f;
    std::unordered_set<std::string> missed_;
};

}  // namespace loom
