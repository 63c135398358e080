#pragma once
// The sound device on desktops and phones, through SDL2_mixer. Effects get channels as
// they need them; an effect id names a channel and the start that took it, so the id
// of a finished effect never reaches the next sound on that channel. Pitch is not
// applied (the game plays everything at pitch 1).
//
// Without a device (no sound card, a driver that fails to open) it logs once and
// goes on silently, keeping the same state a recording device would.

#include <SDL_mixer.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/recording_backend.h"

namespace loom {

class SdlMixerBackend : public AudioBackend {
public:
    // Opens the default device (44.1 kHz stereo); SDL_AUDIODRIVER picks the driver.
    SdlMixerBackend();
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    bool deviceOpen() const { return open_; }
    int channelCount() const { return static_cast<int>(channelIds_.size()); }

    void playMusic(const SoundRequest& request) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() const override;

    unsigned playEffect(const SoundRequest& request) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    EffectState effectState(unsigned id) const override;

    static constexpr int kFirstChannels = 16;
    static constexpr int kMaxChannels = 256;

private:
    bool openDevice();
    Mix_Chunk* chunk(const std::string& path);
    bool loadMusic(const std::string& path);
    int freeChannel();
    // The channel `id` still owns, or -1.
    int channelOf(unsigned id) const;
    unsigned nextId(int channel);
    void warnOnce(const std::string& path, const char* what);

    bool open_ = false;
    bool audioInit_ = false;
    std::unique_ptr<RecordingBackend> silent_;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    std::vector<unsigned> channelIds_;  // the id of the last start on each channel
    unsigned serial_ = 0;
    std::unordered_set<std::string> warned_;
};

}  // namespace loom
