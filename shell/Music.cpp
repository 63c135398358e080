/*
 * Passes sound calls on to the engine's shared audio and runs the sound button. The on/off choice
 * is held twice, in settings and as a copy taken when the object is built; toggleSound writes both
 * and then sets the music volume and the button image to match. addSoundButton must come first,
 * since toggling, showing and hiding do nothing without a button.
 */
#include "shell/Music.h"

#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/particles/particle_system.h"
#include "engine/store/store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"

using namespace loom;

namespace {
constexpr const char* kSoundOn = "soundOn.png";
constexpr const char* kSoundOff = "soundOff.png";
constexpr const char* kNotes = "particles/tinySound.plist";
}  // namespace

Music::Music() : settings_(&Store::instance()) {
    soundOn_ = settings::soundState.get();
    effectsOn_ = settings::effectState.get();
    // The volume belongs to the shared audio, so building a service applies the stored choice to
    // music already playing.
    Audio::instance().setMusicVolume(soundOn_ ? 1.0f : 0.0f);
}

void Music::playbackGroundMusic(const std::string& file) {
    if (soundOn_) Audio::instance().playMusic(file, true);
}

void Music::stopbackGroundMusic() {
    if (soundOn_) Audio::instance().stopMusic();
}

void Music::setbackGroundMusicVolume(float volume) { Audio::instance().setMusicVolume(volume); }

bool Music::isBackGroundMusicPlaying() const { return Audio::instance().isMusicPlaying(); }

void Music::playEffect(const std::string& file, bool loop) { Audio::instance().playEffect(file, loop, 1.0f, 0.0f, 1.0f); }

void Music::playEffectWithDelay(const std::string& file, float delay, Node* target) {
    if (!target) return;
    // The step keeps its own copy of the name: a caller's temporary would be gone by then.
    target->run(new Sequence({new Delay(delay), new Call([name = file] {
                                        Audio::instance().playEffect(name, false, 1.0f, 0.0f, 1.0f);
                                    })}));
}

void Music::pauseEffect(unsigned id) { Audio::instance().pauseEffect(id); }
void Music::resumeEffect(unsigned id) { Audio::instance().resumeEffect(id); }
void Music::stopEffect(unsigned id) { Audio::instance().stopEffect(id); }
// Reaches effects started by other screens too, since the audio is shared.
void Music::stopAllEffect() { Audio::instance().stopAllEffects(); }

// The target holds the button and the notes; this object keeps plain pointers and is captured by
// the click handler, so it must outlive the button. After a second call the first button no longer
// reacts, because menuSoundCallback accepts only the latest item.
void Music::addSoundButton(Vec2 pos, Node* target) {
    if (!target) return;
    const char* image = soundOn_ ? kSoundOn : kSoundOff;
    soundItem_ = ImageItem::create(image, image, [this](Object* sender) { menuSoundCallback(sender); });
    soundItem_->setPosition(pos);
    soundMenu_ = Menu::create({soundItem_});
    soundMenu_->setPosition(0, 0);
    notes_ = ParticleSystem::create(kNotes);
    notes_->setPosition(pos);
    target->addChild(notes_, 3);
    target->addChild(soundMenu_, 2);
}

void Music::menuSoundCallback(Object* sender) {
    if (sender && sender == soundItem_) toggleSound();
}

void Music::toggleSound() {
    if (!soundItem_) return;
    soundItem_->run(new Sequence({new Ease(Easing::CubicInOut, new ScaleTo(0.2, 0.8f)),
                                        new Ease(Easing::CubicInOut, new ScaleTo(0.2, 1.0f))}));
    // One choice: unmute when off, otherwise mute.
    if (!soundOn_) {
        // The notes accompany unmuting only; muting stops them.
        if (notes_) notes_->restart();
        settings::soundState.set(true);
        soundOn_ = true;
        setbackGroundMusicVolume(1.0f);
        soundItem_->setNormalImage(kSoundOn);
        soundItem_->setSelectedImage(kSoundOn);
    } else {
        settings::soundState.set(false);
        soundOn_ = false;
        setbackGroundMusicVolume(0.0f);
        soundItem_->setNormalImage(kSoundOff);
        soundItem_->setSelectedImage(kSoundOff);
        if (notes_) notes_->stop();
    }
}

void Music::showSoundBtn() {
    if (!soundMenu_) return;
    soundMenu_->setVisible(true);
    soundMenu_->setEnabled(true);
    if (notes_) notes_->stop();
}

void Music::hideSoundBtn() {
    if (!soundMenu_) return;
    soundMenu_->setVisible(false);
    // Hiding alone may not stop a menu from taking touches, so it is disabled as well;
    // showSoundBtn undoes both.
    soundMenu_->setEnabled(false);
    if (notes_) notes_->restart();
}
