#pragma once
// The silent device: plays nothing and remembers everything, for tests and headless
// runs. Effects never end by themselves (there is no sound to run out); they end
// when stopped.

#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace loom {

// One call that reached the device, with its arguments.
struct AudioCall {
    std::string op;  // "playMusic", "stopMusic", "setMusicVolume", "playEffect", "pauseEffect", ...
    SoundRequest sound;  // play calls
    float volume = 0.0f;  // setMusicVolume
    unsigned id = 0;  // the id issued (playEffect) or addressed (pause, resume, stop)

    // Compact form for tables: "playEffect pick.mp3 once pitch=1 pan=0 gain=1 -> 1",
    // "playMusic bg.mp3 loop", "setMusicVolume 0.5", "stopEffect 2", "stopAllEffects".
    std::string text() const;
};

class RecordingBackend : public AudioBackend {
public:
    void playMusic(const SoundRequest& request) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicPlaying() const override { return musicPlaying_; }

    unsigned playEffect(const SoundRequest& request) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    EffectState effectState(unsigned id) const override;

    const std::vector<AudioCall>& calls() const { return calls_; }
    std::vector<std::string> callTexts() const;
    void clearCalls() { calls_.clear(); }

    // The last music started (kept after a stop, as the device keeps its data).
    const SoundRequest& music() const { return music_; }
    float musicVolume() const { return volume_; }
    // Names of the effects playing or paused, oldest first.
    std::vector<std::string> soundingEffects() const;
    const std::vector<unsigned>& issuedIds() const { return issued_; }

private:
    struct Effect {
        SoundRequest sound;
        EffectState state = EffectState::Playing;
    };
    void record(std::string op, unsigned id = 0);
    void setState(unsigned id, EffectState from, EffectState to);

    std::vector<AudioCall> calls_;
    SoundRequest music_;
    bool musicPlaying_ = false;
    float volume_ = 1.0f;
    std::map<unsigned, Effect> effects_;  // sounding effects only
    std::vector<unsigned> issued_;
    unsigned nextId_ = 1;
};

}  // namespace loom
