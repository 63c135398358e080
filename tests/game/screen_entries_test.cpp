// The game's own screens as they are entered: what the main menu tells the host and
// stores, which screens ask for an interstitial as they are built, and the back key
// opening the exit dialog wherever a player may press it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/core/director.h"
#include "flow/GamePlaySceneSelection.h"
#include "flow/GamePlaySceneSnapShot.h"
#include "game/support/game_fixture.h"
#include "levels/wake-up/GamePlaySceneWakeUp.h"
#include "promo/exitMenu.h"
#include "promo/mainAd.h"
#include "shell/MainMenu.h"

using namespace loom;
using namespace loom::testing;

namespace {

// Every exit dialog under `node`, the main menu's promotion panel included.
void collectDialogs(Node* node, std::vector<exitMenu*>& out) {
    if (auto* dialog = dynamic_cast<exitMenu*>(node)) out.push_back(dialog);
    for (Node* child : node->children()) collectDialogs(child, out);
}

class ScreenEntry : public GameTest {
protected:
    std::vector<exitMenu*> dialogs() const {
        std::vector<exitMenu*> out;
        if (Scene* scene = Director::instance().runningScene()) collectDialogs(scene, out);
        return out;
    }
    bool anyDialogOpen() const {
        std::vector<exitMenu*> all = dialogs();
        return std::any_of(all.begin(), all.end(), [](exitMenu* d) { return d->isOpen(); });
    }
    int sentCount(const std::string& name) const {
        std::vector<std::string> names = sentNames();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
};

}  // namespace

TEST_F(ScreenEntry, TheMainMenuHidesTheBannerMarksItselfAndAddsThePromotionPanel) {
    // Left over from a promotion that showed and a level that was running.
    settings::isAdShowing.set(true);
    settings::isOnMain.set(false);
    settings::bannerAllowed.set(false);
    clearSent();

    runFirst(MainMenu::createScene());
    advance(0.1);  // the entry runs in the first frame
    Node* menu = runningLayer();
    ASSERT_NE(menu, nullptr);

    std::vector<std::string> names = sentNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "hideAd");
    EXPECT_EQ(sent().front().params, "null");
    EXPECT_EQ(sentCount("showAd"), 0) << "the menu shows no banner";
    EXPECT_EQ(sentCount("requestAdMobInterstitial"), 0) << "the menu asks for no interstitial";
    EXPECT_FALSE(settings::isAdShowing.get());
    EXPECT_TRUE(settings::isOnMain.get());
    EXPECT_TRUE(settings::bannerAllowed.get());

    mainAd* panel = nullptr;
    for (Node* child : menu->children()) {
        if (auto* p = dynamic_cast<mainAd*>(child)) panel = p;
    }
    ASSERT_NE(panel, nullptr) << "no promotion panel on the menu";
    EXPECT_EQ(panel->localZOrder(), 30);
}

// Which screens cover themselves with the loading overlay and ask the host for an
// interstitial as they are built.
struct AdAsk {
    const char* screen;
    std::function<Scene*()> create;
    bool asks;
};

class ScreenAds : public ScreenEntry, public ::testing::WithParamInterface<AdAsk> {};

TEST_P(ScreenAds, AskForAnInterstitialAsTheyAreBuiltOrNot) {
    clearSent();
    runFirst(GetParam().create());
    advance(0.1);
    ASSERT_NE(runningLayer(), nullptr);
    EXPECT_EQ(runningLayer()->typeName(), GetParam().screen);
    int asked = sentCount("requestAdMobInterstitial");
    if (GetParam().asks) {
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(settings::isOnLoading.get());
        // The banner is hidden under the overlay before the ad is asked for.
        std::vector<std::string> names = sentNames();
        auto ask = std::find(names.begin(), names.end(), "requestAdMobInterstitial");
        EXPECT_NE(std::find(names.begin(), ask, "hideAd"), ask);
    } else {
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(settings::isOnLoading.get());
    }
}

INSTANTIATE_TEST_SUITE_P(
    RealScreens, ScreenAds,
    ::testing::Values(AdAsk{"GamePlaySceneWakeUp", &GamePlaySceneWakeUp::createScene, true},
                      AdAsk{"GamePlaySceneSelection", &GamePlaySceneSelection::createScene, false},
                      AdAsk{"MainMenu", &MainMenu::createScene, false}),
    [](const auto& param) { return std::string(param.param.screen); });

// The back key on each screen a player can reach it from, once the screen's first
// seconds are over: an exit dialog opens, and a second back key closes it.
struct BackKeyCase {
    const char* screen;
    std::function<Scene*()> create;
};

class BackKey : public ScreenEntry, public ::testing::WithParamInterface<BackKeyCase> {};

TEST_P(BackKey, OpensTheExitDialogAndASecondOneClosesIt) {
    runFirst(GetParam().create());
    ASSERT_NE(runningLayer(), nullptr);
    EXPECT_EQ(runningLayer()->typeName(), GetParam().screen);
    // Past every screen's opening (the menu's promotion panel holds the gate for 4 s,
    // a level's interstitial overlay leaves at 6.2 s).
    advance(7.0);
    ASSERT_FALSE(anyDialogOpen());

    back();
    advance(0.6);
    EXPECT_TRUE(anyDialogOpen()) << "the back key opened no exit dialog";
    EXPECT_EQ(runningLayer()->typeName(), GetParam().screen) << "the back key left the screen";

    back();
    advance(0.6);
    EXPECT_FALSE(anyDialogOpen());
    EXPECT_EQ(runningLayer()->typeName(), GetParam().screen);
}

INSTANTIATE_TEST_SUITE_P(RealScreens, BackKey,
                         ::testing::Values(BackKeyCase{"MainMenu", &MainMenu::createScene},
                                           BackKeyCase{"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
                                           BackKeyCase{"GamePlaySceneWakeUp", &GamePlaySceneWakeUp::createScene},
                                           BackKeyCase{"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene}),
                         [](const auto& param) { return std::string(param.param.screen); });
