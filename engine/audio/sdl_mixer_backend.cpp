/*
 * Plays music and effects through SDL2_mixer, or hands the calls to a RecordingBackend when the
 * device did not open. Effect files are decoded once and cached by path, while only the latest
 * music stays loaded. Starting an effect takes an idle channel and stores the new id in
 * channelIds_; later calls go through channelOf(), which turns an id back into a channel only
 * while that start still holds it. silent_ is set only when opening failed, so each playback
 * method tests it before touching the mixer.
 */
#include "engine/audio/sdl_mixer_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace loom {

namespace {

// Rounds to the nearest step of the mixer's 0..128 scale: 0.5 gives 64.
int mixerVolume(float level) { return static_cast<int>(std::lround(level * MIX_MAX_VOLUME)); }

// `away` is how far the sound leans to the other side, 0..1: 0.25 gives 191 and 1 gives 0.
Uint8 panLevel(float away) { return static_cast<Uint8>(std::lround(255.0f * (1.0f - away))); }

// An id keeps its channel in the low byte and the start's serial above it.
constexpr unsigned kChannelBits = 8;
constexpr unsigned kChannelMask = (1u << kChannelBits) - 1;
// With a 32-bit unsigned, 24 bits remain for the serial, so the largest is 16777215.
constexpr unsigned kMaxSerial = ~0u >> kChannelBits;

}  // namespace

SdlMixerBackend::SdlMixerBackend() {
    open_ = openDevice();
    if (!open_) {
        log::warning("audio: no sound device (%s); sounds stay silent", SDL_GetError());
        silent_ = std::make_unique<RecordingBackend>();
    }
}

bool SdlMixerBackend::openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Noted separately from open_, so the destructor releases the subsystem even when opening the
    // mixer fails below.
    audioInit_ = true;
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log::warning("audio: no MP3 decoder (%s)", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return false;
    Mix_AllocateChannels(kFirstChannels);
    // channelCount() is the size of this vector, so it has to change together with
    // Mix_AllocateChannels.
    channelIds_.assign(kFirstChannels, 0);
    // The mixer stamps a pause with the tick count, and a stamp of 0 reads as "not
    // paused": keep the first millisecond after start-up from losing a pause.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    return true;
}

SdlMixerBackend::~SdlMixerBackend() {
    if (open_) {
        // Playback is halted before the data it reads is freed, and the device closes last. Null
        // entries from failed decodes are ignored by Mix_FreeChunk.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [path, sound] : chunks_) Mix_FreeChunk(sound);
        if (music_) Mix_FreeMusic(music_);
        Mix_CloseAudio();
    }
    Mix_Quit();
    if (audioInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerBackend::warnOnce(const std::string& path, const char* why) {
    if (warned_.insert(path).second) log::warning("audio: cannot play %s (%s)", path.c_str(), why);
}

bool SdlMixerBackend::loadMusic(const std::string& path) {
    if (music_ && musicPath_ == path) return true;
    // The old music goes before the new file is tried, so a failed load leaves silence. Unlike an
    // effect file, it is tried again on the next request, because music_ is then null.
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = Mix_LoadMUS(path.c_str());
    musicPath_ = music_ ? path : std::string();
    if (!music_) warnOnce(path, Mix_GetError());
    return music_ != nullptr;
}

void SdlMixerBackend::playMusic(const SoundRequest& request) {
    if (silent_) return silent_->playMusic(request);
    if (!loadMusic(request.path)) return;
    if (Mix_PlayMusic(music_, request.loop ? -1 : 0) != 0) warnOnce(request.path, Mix_GetError());
}

void SdlMixerBackend::stopMusic() {
    if (silent_) return silent_->stopMusic();
    Mix_HaltMusic();
}

void SdlMixerBackend::setMusicVolume(float volume) {
    if (silent_) return silent_->setMusicVolume(volume);
    Mix_VolumeMusic(mixerVolume(volume));
}

bool SdlMixerBackend::isMusicPlaying() const {
    if (silent_) return silent_->isMusicPlaying();
    return Mix_PlayingMusic() != 0;
}

Mix_Chunk* SdlMixerBackend::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    // A file that fails to decode is remembered as null and not tried again.
    Mix_Chunk* sound = Mix_LoadWAV(path.c_str());
    if (!sound) warnOnce(path, Mix_GetError());
    chunks_.emplace(path, sound);
    return sound;
}

int SdlMixerBackend::freeChannel() {
    int count = channelCount();
    for (int c = 0; c < count; ++c) {
        // A paused channel still counts as playing, so a paused effect keeps its channel.
        if (!Mix_Playing(c)) return c;
    }
    if (count >= kMaxChannels) {
        warnOnce("", "every channel is busy");
        return -1;
    }
    // Channels double from 16 through 32, 64 and 128 to 256. The old count is the index of the
    // first new channel, which is idle.
    int grown = std::min(count * 2, kMaxChannels);
    Mix_AllocateChannels(grown);
    channelIds_.resize(static_cast<size_t>(grown), 0);
    return count;
}

unsigned SdlMixerBackend::nextId(int channel) {
    // The serial runs from 1 to kMaxSerial and then back to 1. It is never 0, so no id is 0 even
    // on channel 0. Serial 3 on channel 5 gives 3 * 256 + 5 = 773.
    serial_ = serial_ % kMaxSerial + 1;
    return serial_ << kChannelBits | static_cast<unsigned>(channel);
}

unsigned SdlMixerBackend::playEffect(const SoundRequest& request) {
    if (silent_) return silent_->playEffect(request);
    Mix_Chunk* sound = chunk(request.path);
    // A file without sound data does not take a channel or make the set grow.
    int channel = sound ? freeChannel() : -1;
    if (channel < 0) return 0;
    // Set on the idle channel before it starts, so no frame plays at the old level.
    Mix_Volume(channel, mixerVolume(request.gain));
    // Only the side the sound leans away from is lowered: pan 0.5 gives left 128, right 255. Both
    // sides are set each time, so the channel's previous pan does not carry over.
    Uint8 left = request.pan > 0 ? panLevel(request.pan) : 255;
    Uint8 right = request.pan < 0 ? panLevel(-request.pan) : 255;
    Mix_SetPanning(channel, left, right);
    if (Mix_PlayChannel(channel, sound, request.loop ? -1 : 0) < 0) {
        warnOnce(request.path, Mix_GetError());
        return 0;
    }
    // Stored only after the start succeeded; from here on the id of the channel's previous sound
    // no longer matches.
    return channelIds_[static_cast<size_t>(channel)] = nextId(channel);
}

int SdlMixerBackend::channelOf(unsigned id) const {
    int channel = static_cast<int>(id & kChannelMask);
    // Id 773 points at channel 5, but counts only while 773 is the id stored there. The range
    // check comes before the lookup because any number may be passed in.
    if (id == 0 || channel >= channelCount() || channelIds_[static_cast<size_t>(channel)] != id) return -1;
    // A finished effect's id stays stored until the channel is reused, so a match alone does not
    // mean it still sounds.
    return Mix_Playing(channel) ? channel : -1;
}

void SdlMixerBackend::pauseEffect(unsigned id) {
    if (silent_) return silent_->pauseEffect(id);
    if (int c = channelOf(id); c >= 0) Mix_Pause(c);
}

void SdlMixerBackend::resumeEffect(unsigned id) {
    if (silent_) return silent_->resumeEffect(id);
    if (int c = channelOf(id); c >= 0) Mix_Resume(c);
}

void SdlMixerBackend::stopEffect(unsigned id) {
    if (silent_) return silent_->stopEffect(id);
    if (int c = channelOf(id); c >= 0) Mix_HaltChannel(c);
}

void SdlMixerBackend::stopAllEffects() {
    if (silent_) return silent_->stopAllEffects();
    // Channel -1 means all channels. The stored ids remain, but channelOf() rejects them once
    // their channels are idle.
    Mix_HaltChannel(-1);
}

EffectState SdlMixerBackend::effectState(unsigned id) const {
    if (silent_) return silent_->effectState(id);
    int c = channelOf(id);
    if (c < 0) return EffectState::None;
    return Mix_Paused(c) ? EffectState::Paused : EffectState::Playing;
}

}  // namespace loom
