/*
 * Models a sound device in memory: each call that would act on the device is appended to a list,
 * and the music, volume and effect states change with it. record() adds the entry first, and the
 * play and volume methods then complete it through calls_.back(), so nothing may be recorded
 * between those two steps. Pause, resume and stop are recorded even for an unknown id, though they
 * then change no state.
 */
#include "engine/audio/recording_backend.h"

#include "engine/core/trace.h"

namespace loom {

std::string AudioCall::text() const {
    std::string out = op;
    // Appended piece by piece: GCC 12 warns falsely about "literal" + std::string at -O2.
    auto add = [&out](const std::string& piece) {
        out += ' ';
        out += piece;
    };
    if (op == "playMusic" || op == "playEffect") {
        add(sound.name);
        add(sound.loop ? "loop" : "once");
    }
    if (op == "playEffect") {
        add("pitch=" + Trace::number(sound.pitch));
        add("pan=" + Trace::number(sound.pan));
        add("gain=" + Trace::number(sound.gain));
        add("->");
        add(std::to_string(id));
    } else if (op == "setMusicVolume") {
        add(Trace::number(volume));
    } else if (id) {
        // Calls without an id hold 0 and print their op alone.
        add(std::to_string(id));
    }
    return out;
}

void RecordingBackend::record(std::string op, unsigned id) {
    AudioCall call;
    call.op = std::move(op);
    call.id = id;
    calls_.push_back(std::move(call));
}

void RecordingBackend::playMusic(const SoundRequest& request) {
    record("playMusic");
    calls_.back().sound = request;
    music_ = request;
    musicPlaying_ = true;
}

void RecordingBackend::stopMusic() {
    record("stopMusic");
    musicPlaying_ = false;
}

void RecordingBackend::setMusicVolume(float volume) {
    record("setMusicVolume");
    calls_.back().volume = volume;
    volume_ = volume;
}

unsigned RecordingBackend::playEffect(const SoundRequest& request) {
    // Ids count up from 1 and a stop does not give one back, so 0 stays free for "nothing played"
    // and a stale id finds no entry.
    unsigned id = nextId_++;
    record("playEffect", id);
    calls_.back().sound = request;
    effects_[id] = Effect{request};
    issued_.push_back(id);
    return id;
}

void RecordingBackend::setState(unsigned id, EffectState from, EffectState to) {
    auto it = effects_.find(id);
    // Acts only from the expected state, so a second pause, or a resume of an effect that is
    // playing, changes nothing.
    if (it != effects_.end() && it->second.state == from) it->second.state = to;
}

void RecordingBackend::pauseEffect(unsigned id) {
    record("pauseEffect", id);
    setState(id, EffectState::Playing, EffectState::Paused);
}

void RecordingBackend::resumeEffect(unsigned id) {
    record("resumeEffect", id);
    setState(id, EffectState::Paused, EffectState::Playing);
}

void RecordingBackend::stopEffect(unsigned id) {
    record("stopEffect", id);
    auto it = effects_.find(id);
    // With the entry gone, effectState() answers None for this id.
    if (it != effects_.end()) effects_.erase(it);
}

void RecordingBackend::stopAllEffects() {
    record("stopAllEffects");
    // issued_ and nextId_ stay as they are, so later effects still get new ids.
    effects_.clear();
}

EffectState RecordingBackend::effectState(unsigned id) const {
    auto it = effects_.find(id);
    return it == effects_.end() ? EffectState::None : it->second.state;
}

std::vector<std::string> RecordingBackend::callTexts() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const AudioCall& call : calls_) out.push_back(call.text());
    return out;
}

std::vector<std::string> RecordingBackend::soundingEffects() const {
    std::vector<std::string> out;
    // The map is ordered by id and ids grow with each start, which gives oldest first. A file
    // playing twice is listed twice.
    for (const auto& [id, effect] : effects_) out.push_back(effect.sound.name);
    return out;
}

}  // namespace loom
