#pragma once
// The game's sound service over the engine's audio, and the sound button that every
// level and the level map show in a corner. Muting works by music volume only:
// effects always play.

#include <string>

#include "engine/core/geometry.h"
#include "engine/core/node.h"

namespace loom {
class Menu;
class ImageItem;
class ParticleSystem;
class Store;
}  // namespace loom

class Music {
public:
    Music();
    ~Music() = default;
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    void playbackGroundMusic(const std::string& file);
    void stopbackGroundMusic();
    void setbackGroundMusicVolume(float volume);
    bool isBackGroundMusicPlaying() const;

    void playEffect(const std::string& file, bool loop = false);
    // Plays the effect after `delay` seconds, as a step on `target`. The name is copied.
    void playEffectWithDelay(const std::string& file, float delay, loom::Node* target);
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void stopEffect(unsigned id);
    void stopAllEffect();

    void addSoundButton(loom::Vec2 pos, loom::Node* target);
    void addSoundButton(float x, float y, loom::Node* target) { addSoundButton(loom::Vec2{x, y}, target); }
    void menuSoundCallback(loom::Object* sender);
    void toggleSound();
    void showSoundBtn();
    void hideSoundBtn();

    bool soundOn() const { return soundOn_; }
    loom::ImageItem* soundItem() const { return soundItem_; }
    loom::Menu* soundMenu() const { return soundMenu_; }
    loom::ParticleSystem* noteParticles() const { return notes_; }

private:
    bool soundOn_ = false;
    bool effectsOn_ = false;
    loom::ImageItem* soundItem_ = nullptr;
    loom::Menu* soundMenu_ = nullptr;
    loom::Store* settings_ = nullptr;
    loom::ParticleSystem* notes_ = nullptr;
};
