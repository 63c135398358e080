#pragma once
// What the audio front asks of a sound device: one music channel and any number of
// effects addressed by id. The front has already resolved the file and written the trace.

#include <string>

namespace loom {

// One sound to start: the name as the game wrote it and the file it resolved to.
struct SoundRequest {
    std::string name;
    std::string path;
    bool loop = false;
    float pitch = 1.0f;
    float pan = 0.0f;   // -1 left .. 1 right
    float gain = 1.0f;  // 0..1
};

enum class EffectState { None, Playing, Paused };

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts `request` as the music from its beginning, replacing any music.
    virtual void playMusic(const SoundRequest& request) = 0;
    // Stops the music; its data may stay loaded for the next start.
    virtual void stopMusic() = 0;
    // 0..1. Volume 0 keeps the music playing, silently.
    virtual void setMusicVolume(float volume) = 0;
    virtual bool isMusicPlaying() const = 0;

    // Starts an effect; its id, never 0, or 0 when nothing could play.
    virtual unsigned playEffect(const SoundRequest& request) = 0;
    // An id that no longer names a sounding effect does nothing.
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual EffectState effectState(unsigned id) const = 0;
};

}  // namespace loom
