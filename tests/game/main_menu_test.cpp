// The main menu: its intro, the title that reacts once a second, the buttons, and a
// promotion panel that takes every touch while it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/Settings.h"
#include "engine/audio/recording_backend.h"
#include "game/support/game_fixture.h"
#include "game/support/level_touch.h"
#include "shell/MainMenu.h"

using namespace loom;
using namespace loom::testing;

namespace {

// The promotion panel holds the gate for the menu's first 4 s.
constexpr double kGateOpens = 4.1;

class MainMenuScreen : public GameTest {
protected:
    MainMenu* open() {
        runFirst(MainMenu::createScene());
        menu_ = dynamic_cast<MainMenu*>(runningLayer());
        return menu_;
    }
    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }
    bool musicStarted() {
        for (const AudioCall& c : audio().calls()) {
            if (c.op == "playMusic") return true;
        }
        return false;
    }

    MainMenu* menu_ = nullptr;
};

}  // namespace

TEST_F(MainMenuScreen, WelcomesAndBringsItsButtonsInAndTheTitleWakesAt2Point9Seconds) {
    settings::cLevel.set(7);
    settings::soundState.set(true);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(settings::cLevel.get(), 0);
    EXPECT_TRUE(musicStarted());
    advance(1.0);
    EXPECT_EQ(timesPlayed(audio(), "sounds/welcome.mp3"), 1);
    advance(1.85);
    EXPECT_FALSE(menu_->titleReady());
    advance(0.1);
    EXPECT_TRUE(menu_->titleReady());
}

TEST_F(MainMenuScreen, TwoTitleTapsWithinASecondPlayTheWelcomeOnce) {
    open();
    advance(kGateOpens);
    tap(centreOf("title"));
    advance(0.5);
    tap(centreOf("title"));
    EXPECT_EQ(timesPlayed(audio(), "welcome.mp3"), 1);
    advance(0.5);
    tap(centreOf("title"));
    EXPECT_EQ(timesPlayed(audio(), "welcome.mp3"), 2);
}

TEST_F(MainMenuScreen, ATouchWhileThePromotionShowsDoesNothing) {
    open();
    advance(kGateOpens);
    settings::isAdShowing.set(true);
    for (const char* path : {"title", "moreFun", "playBtn"}) tap(centreOf(path));
    advance(0.6);
    EXPECT_EQ(runningLayer(), menu_);
    EXPECT_EQ(timesPlayed(audio(), "welcome.mp3"), 0);
    EXPECT_EQ(timesPlayed(audio(), "sounds/selection.mp3"), 0);
    EXPECT_TRUE(openedLinks().empty());

    settings::isAdShowing.set(false);
    tap(centreOf("title"));
    EXPECT_EQ(timesPlayed(audio(), "welcome.mp3"), 1);
}

TEST_F(MainMenuScreen, MoreGamesHandsThePublishersStorePageToThePlatform) {
    open();
    advance(kGateOpens);
    tap(centreOf("moreFun"));
    ASSERT_EQ(openedLinks().size(), 1u);
    EXPECT_EQ(openedLinks()[0], "market://search?q=pub:Lumen+Kite");
    EXPECT_EQ(timesPlayed(audio(), "sounds/selection.mp3"), 1);
    advance(0.6);
    EXPECT_EQ(runningLayer(), menu_);
}

TEST_F(MainMenuScreen, PlayLeadsToTheLevelMapAndAsksForTheBanner) {
    open();
    advance(kGateOpens);
    clearSent();
    tap(centreOf("playBtn"));
    auto names = sentNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "loadAdMobBanner"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "showAd"), names.end());
    EXPECT_FALSE(settings::isOnMain.get());
    EXPECT_FALSE(settings::firstLoad.get());
    advance(0.6);
    EXPECT_EQ(runningClass(), "GamePlaySceneSelection");
}

TEST_F(MainMenuScreen, WithTheMusicMutedTheMenuStartsNoMusic) {
    settings::soundState.set(false);
    open();
    advance(1.0);
    EXPECT_FALSE(musicStarted());
}
