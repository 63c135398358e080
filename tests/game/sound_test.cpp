// The sound service and the sound button, pressed the way a player presses it: through
// the dispatcher, on a screen whose own listener sits below the button.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/core/values.h"
#include "engine/input/event_dispatcher.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/store/store.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "game/support/game_fixture.h"
#include "shell/Music.h"

using namespace loom;

namespace {

constexpr Vec2 kButton{150.0f, 860.0f};
constexpr Vec2 kElsewhere{400.0f, 300.0f};
// Named as the game names them: the scene-change effect and the main menu's music.
constexpr const char* kEffect = "sounds/selection.mp3";
constexpr const char* kMusic = "bg.mp3";

// A screen as the game builds them: a layer with its own sound service and a touch
// listener of its own that, like every screen, refuses touches while the gate is closed.
class SoundScreen : public Layer, public Music {
public:
    SoundScreen() {
        auto* listener = make<TouchListener>();
        listener->setSwallowTouches(true);
        listener->onBegan = [this](const Touch&) {
            ++offered;
            return settings::touchState.get();
        };
        EventDispatcher::instance().addListener(listener, this);
    }
    // Touch-downs offered to the screen's own listener.
    int offered = 0;
};

}  // namespace

class SoundButton : public loom::testing::GameTest {
protected:
    // A new screen with its sound button at the levels' corner; the first one runs at
    // once, later ones arrive through the game's fade.
    SoundScreen* openScreen() {
        Scene* scene = make<Scene>();
        auto* screen = make<SoundScreen>();
        scene->addChild(screen);
        screen->addSoundButton(kButton, screen);
        if (!Director::instance().runningScene()) {
            runFirst(scene);
        } else {
            Director::instance().replaceScene(scene);
            advance(0.6);
        }
        return screen;
    }

    // Which of the two button images a sprite shows.
    static std::string imageOf(Sprite* sprite) {
        Texture* shown = sprite ? sprite->texture() : nullptr;
        for (const char* file : {"soundOn.png", "soundOff.png"}) {
            if (shown && shown == TextureCache::instance().load(file)) return file;
        }
        return "<other>";
    }
    static std::vector<std::string> images(const Music& music) {
        return {imageOf(music.soundItem()->normalSprite()), imageOf(music.soundItem()->selectedSprite())};
    }
    std::vector<std::string> audioOps(const std::string& op) {
        std::vector<std::string> out;
        for (const AudioCall& c : audio().calls()) {
            if (c.op == op) out.push_back(c.text());
        }
        return out;
    }
    void press() {
        tap(kButton);
        advance(0.5);  // the pop of the press is over
    }

    const std::vector<std::string> on_{"soundOn.png", "soundOn.png"};
    const std::vector<std::string> off_{"soundOff.png", "soundOff.png"};
};

TEST_F(SoundButton, TwoPressesRestoreTheVolumeTheImagesTheStoredValueAndTheNotes) {
    settings::soundState.set(true);
    SoundScreen* screen = openScreen();
    ASSERT_EQ(images(*screen), on_);
    ASSERT_TRUE(screen->noteParticles()->isActive());
    audio().clearCalls();
    size_t storeWrites = trace.of("store").size();

    press();
    EXPECT_FALSE(screen->soundOn());
    EXPECT_FALSE(settings::soundState.get());
    EXPECT_EQ(audio().musicVolume(), 0.0f);
    EXPECT_EQ(images(*screen), off_);
    EXPECT_FALSE(screen->noteParticles()->isActive());

    press();
    EXPECT_TRUE(screen->soundOn());
    EXPECT_TRUE(settings::soundState.get());
    EXPECT_EQ(audio().musicVolume(), 1.0f);
    EXPECT_EQ(images(*screen), on_);
    EXPECT_TRUE(screen->noteParticles()->isActive());
    advance(1.0);
    EXPECT_GT(screen->noteParticles()->particleCount(), 0u);

    EXPECT_EQ(audioOps("setMusicVolume"), (std::vector<std::string>{"setMusicVolume 0", "setMusicVolume 1"}));
    auto writes = trace.of("store");
    ASSERT_EQ(writes.size(), storeWrites + 2);
    EXPECT_NE(writes[storeWrites].find(R"("key":"soundState","type":"bool","value":false)"), std::string::npos);
    EXPECT_NE(writes[storeWrites + 1].find(R"("key":"soundState","type":"bool","value":true)"), std::string::npos);
    EXPECT_EQ(screen->offered, 0) << "the button's touches reached the screen below it";
}

TEST_F(SoundButton, APressPopsTheButtonDownAndBackUp) {
    settings::soundState.set(true);
    SoundScreen* screen = openScreen();
    tap(kButton);
    advance(0.2);
    EXPECT_NEAR(screen->soundItem()->scale(), 0.8f, 0.02f);
    advance(0.2);
    EXPECT_NEAR(screen->soundItem()->scale(), 1.0f, 0.001f);
}

TEST_F(SoundButton, EffectsPlayAtFullGainWhileMuted) {
    settings::soundState.set(true);
    SoundScreen* screen = openScreen();
    press();
    ASSERT_FALSE(settings::soundState.get());
    audio().clearCalls();

    screen->playEffect(kEffect);
    screen->playEffect(kEffect, true);
    screen->playEffectWithDelay(kEffect, 0.2f, screen);
    advance(0.3);

    auto plays = audio().calls();
    ASSERT_EQ(plays.size(), 3u);
    for (const AudioCall& c : plays) {
        EXPECT_EQ(c.op, "playEffect");
        EXPECT_EQ(c.sound.name, kEffect);
        EXPECT_EQ(c.sound.gain, 1.0f);
        EXPECT_EQ(c.sound.pitch, 1.0f);
        EXPECT_EQ(c.sound.pan, 0.0f);
    }
    EXPECT_FALSE(plays[0].sound.loop);
    EXPECT_TRUE(plays[1].sound.loop);
    EXPECT_FALSE(plays[2].sound.loop);
    EXPECT_EQ(audio().soundingEffects().size(), 3u);
    EXPECT_EQ(audio().musicVolume(), 0.0f);
}

TEST_F(SoundButton, TheNextScreenAfterMutingBuildsItsButtonFromTheOffImage) {
    settings::soundState.set(true);
    openScreen();
    press();

    SoundScreen* next = openScreen();
    EXPECT_FALSE(next->soundOn());
    EXPECT_EQ(images(*next), off_);
    EXPECT_EQ(audio().musicVolume(), 0.0f);

    // Its button unmutes in one press.
    press();
    EXPECT_TRUE(next->soundOn());
    EXPECT_TRUE(settings::soundState.get());
    EXPECT_EQ(images(*next), on_);
    EXPECT_EQ(audio().musicVolume(), 1.0f);
}

TEST_F(SoundButton, AStoreWithoutTheSoundSettingReadsAsMuted) {
    ASSERT_FALSE(Store::instance().has("soundState"));
    SoundScreen* screen = openScreen();
    EXPECT_FALSE(screen->soundOn());
    EXPECT_EQ(images(*screen), off_);
    EXPECT_EQ(audio().musicVolume(), 0.0f);
}

TEST_F(SoundButton, AHiddenButtonCannotBeTappedAndShowingItBringsItBack) {
    settings::soundState.set(true);
    SoundScreen* screen = openScreen();
    screen->hideSoundBtn();
    EXPECT_FALSE(screen->soundMenu()->isVisible());
    audio().clearCalls();

    press();
    EXPECT_TRUE(settings::soundState.get());
    EXPECT_TRUE(screen->soundOn());
    EXPECT_EQ(images(*screen), on_);
    EXPECT_TRUE(audioOps("setMusicVolume").empty());
    EXPECT_EQ(screen->offered, 1) << "the touch should have passed on to the screen";

    screen->showSoundBtn();
    EXPECT_TRUE(screen->soundMenu()->isVisible());
    press();
    EXPECT_FALSE(settings::soundState.get());
    EXPECT_EQ(screen->offered, 1);
}

TEST_F(SoundButton, ShowingOrHidingBeforeTheButtonExistsDoesNothing) {
    settings::soundState.set(true);
    Scene* scene = make<Scene>();
    auto* screen = make<SoundScreen>();
    scene->addChild(screen);
    runFirst(scene);
    audio().clearCalls();

    // Asked before the button is made: nothing is made, sounded or remembered.
    screen->hideSoundBtn();
    screen->showSoundBtn();
    screen->hideSoundBtn();
    EXPECT_EQ(screen->soundMenu(), nullptr);
    EXPECT_EQ(screen->noteParticles(), nullptr);
    EXPECT_TRUE(audio().calls().empty());
    EXPECT_TRUE(settings::soundState.get());

    // The button made afterwards starts shown and answers, whatever was asked before.
    screen->addSoundButton(kButton, screen);
    ASSERT_NE(screen->soundMenu(), nullptr);
    EXPECT_TRUE(screen->soundMenu()->isVisible());
    press();
    EXPECT_FALSE(settings::soundState.get());
}

TEST_F(SoundButton, WorksWhileTheGateIsClosedAndTakesItsTouchBeforeTheScreen) {
    settings::soundState.set(true);
    SoundScreen* screen = openScreen();
    settings::touchState.set(false);

    press();
    EXPECT_FALSE(settings::soundState.get());
    EXPECT_EQ(images(*screen), off_);
    EXPECT_EQ(screen->offered, 0);
    EXPECT_FALSE(settings::touchState.get()) << "the button does not open the gate";

    // Elsewhere the screen is asked, and refuses while the gate is closed.
    tap(kElsewhere);
    EXPECT_EQ(screen->offered, 1);
    press();
    EXPECT_TRUE(settings::soundState.get());
    EXPECT_EQ(screen->offered, 1);
}

TEST_F(SoundButton, ADelayedEffectKeepsItsOwnCopyOfTheName) {
    SoundScreen* screen = openScreen();
    // The caller's string is overwritten in place (same length, same buffer) right after
    // the call: a service that kept a reference or a pointer would play the x's.
    std::string name = std::string("allPubSounds/") + "Lumen_Kite.mp3";
    screen->playEffectWithDelay(name, 0.5f, screen);
    name.assign(name.size(), 'x');
    audio().clearCalls();

    advance(0.4);
    EXPECT_TRUE(audio().calls().empty());
    advance(0.2);
    ASSERT_EQ(audio().calls().size(), 1u);
    EXPECT_EQ(audio().calls()[0].op, "playEffect");
    EXPECT_EQ(audio().calls()[0].sound.name, "allPubSounds/Lumen_Kite.mp3");
}

TEST_F(SoundButton, ADelayedEffectWhoseNodeLeftBeforeTheDelayNeverPlays) {
    SoundScreen* screen = openScreen();
    Node* holder = make<Node>();
    screen->addChild(holder);
    screen->playEffectWithDelay(kEffect, 0.5f, holder);
    advance(0.2);
    holder->removeFromParent();
    audio().clearCalls();
    advance(1.0);
    EXPECT_TRUE(audio().calls().empty());
}

TEST_F(SoundButton, BackgroundMusicDoesNothingWhileSoundIsOffAndStaysSilentUntilStartedAgain) {
    settings::soundState.set(false);
    SoundScreen* screen = openScreen();
    audio().clearCalls();

    screen->playbackGroundMusic(kMusic);
    screen->stopbackGroundMusic();
    EXPECT_TRUE(audio().calls().empty());
    EXPECT_FALSE(screen->isBackGroundMusicPlaying());

    press();  // unmuted: music that never started stays silent
    EXPECT_TRUE(audioOps("playMusic").empty());
    EXPECT_FALSE(screen->isBackGroundMusicPlaying());

    screen->playbackGroundMusic(kMusic);
    EXPECT_EQ(audioOps("playMusic"), std::vector<std::string>{std::string("playMusic ") + kMusic + " loop"});
    EXPECT_TRUE(screen->isBackGroundMusicPlaying());
}

TEST_F(SoundButton, MutingLowersTheVolumeButTheMusicPlaysOnToBeResumedWhereItIs) {
    settings::soundState.set(true);
    SoundScreen* screen = openScreen();
    screen->playbackGroundMusic(kMusic);
    audio().clearCalls();

    press();
    EXPECT_TRUE(screen->isBackGroundMusicPlaying());
    press();
    EXPECT_TRUE(screen->isBackGroundMusicPlaying());
    EXPECT_EQ(audio().callTexts(), (std::vector<std::string>{"setMusicVolume 0", "setMusicVolume 1"}));

    // While muted, stopping is also left alone.
    press();
    screen->stopbackGroundMusic();
    EXPECT_TRUE(screen->isBackGroundMusicPlaying());
}
