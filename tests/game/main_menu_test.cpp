// The main menu: its intro, the title that reacts once a second, the buttons, and a
// promotion panel that takes every touch while it shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/Settings.h"
#include "engine/audio/recording_backend.h"
#include "engine/core/random.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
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
        // The cast gives null when another kind of layer is running, which the first test checks
        // for. Later tests compare menu_ with runningLayer() to tell that the screen has not
        // changed.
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
    // A level other than 0 is written first, so that the 0 read after entry proves the menu resets
    // it.
    settings::cLevel.set(7);
    settings::soundState.set(true);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(settings::cLevel.get(), 0);
    EXPECT_TRUE(musicStarted());
    advance(1.0);
    EXPECT_EQ(timesPlayed(audio(), "sounds/welcome.mp3"), 1);
    // 1.0 + 1.85 = 2.85 s, just short of 2.9; the next 0.1 makes 2.95, just past it.
    advance(1.85);
    EXPECT_FALSE(menu_->titleReady());
    advance(0.1);
    EXPECT_TRUE(menu_->titleReady());
}

TEST_F(MainMenuScreen, TwoTitleTapsWithinASecondPlayTheWelcomeOnce) {
    open();
    advance(kGateOpens);
    // The three taps come at about 4.1, 4.6 and 5.1 s: the first plays, the second falls within
    // its second, the third is past it. The intro's sound goes by the name "sounds/welcome.mp3"
    // and is not in this count.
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
    // The flag alone stands for a promotion, with none downloaded.
    settings::isAdShowing.set(true);
    for (const char* path : {"title", "moreFun", "playBtn"}) tap(centreOf(path));
    // 0.6 s is the wait after which the play button's test finds the level map, so a press that
    // had got through would show here.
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
    // Leaves only what the press itself sends. The names are searched, not compared as a list, so
    // other messages and their order do not matter.
    clearSent();
    tap(centreOf("playBtn"));
    auto names = sentNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "loadAdMobBanner"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "showAd"), names.end());
    // Both flags are read before the 0.6 s wait, so they must change with the press and not with
    // the arrival of the new screen.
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

// The idle loop, 2 s after the entry and every 9 s: the hanger takes one of four dresses
// and the dressmaker one of her two moves; 3.33 s later the model reacts ("exp_0" or
// "exp_1"), and after "exp_1" she changes, 1.16 s later, into the hanger's dress.
// The random draws are read back from what the menu showed, over a few seeds, until both
// moves have been seen.
TEST_F(MainMenuScreen, TheIdleLoopDressesTheHangerAndTheModelReactsToTheMove) {
    // Counts every start the trace holds, over all cycles, so the loop below works with
    // differences from counts taken beforehand.
    auto played = [this](const std::string& name) {
        int n = 0;
        for (const std::string& line : trace.of("anim")) n += line.find("\"name\":\"" + name + "\"") != std::string::npos;
        return n;
    };
    // Compares texture objects, not names: it rests on the cache returning the same texture for
    // the same image. A path that leads to no sprite gives false.
    auto shows = [](const char* path, const std::string& image) {
        auto* sprite = dynamic_cast<Sprite*>(nodeAtPath(path));
        return sprite && sprite->texture() == TextureCache::instance().load(image);
    };
    const char* kHanger = "girl_0/hanB/dress";
    const char* kUpper = "girl_1/center/uBody/dressB/dR";
    const char* kLower = "girl_1/center/dBody/dR";

    bool seen[2] = {false, false};
    for (unsigned seed = 1; seed <= 6 && !(seen[0] && seen[1]); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Director::instance().reset();
        // Seeded after the reset and before the menu opens, so that the menu's draws follow from
        // this seed.
        Random::seed(seed);
        open();
        double entered = now();
        for (int cycle = 0; cycle < 2; ++cycle) {
            // For the second cycle this is 2 + 9 = 11 s after entry, with the reaction at 14.33 s
            // and the change of dress at 15.49 s.
            double step = entered + 2.0 + 9.0 * cycle;
            int moves[2] = {played("mainAni_0"), played("mainAni_1")};
            int reactions[2] = {played("exp_0"), played("exp_1")};
            int changes = played("changeDress");
            advanceTo(step - 0.05);
            ASSERT_EQ(played("mainAni_0") + played("mainAni_1"), moves[0] + moves[1]) << "a move before its time";
            advanceTo(step + 0.05);
            // Move 0 is assumed when move 1 has not started; the assertion below then fails if
            // neither did.
            int move = played("mainAni_1") > moves[1] ? 1 : 0;
            ASSERT_EQ(played("mainAni_" + std::to_string(move)), moves[move] + 1) << "cycle " << cycle;
            int dress = -1;
            for (int k = 0; k < 4; ++k) {
                if (shows(kHanger, "main/d_" + std::to_string(k) + ".png")) dress = k;
            }
            ASSERT_GE(dress, 0) << "the hanger shows none of the four dresses";
            seen[move] = true;

            advanceTo(step + 3.33 - 0.05);
            EXPECT_EQ(played("exp_0") + played("exp_1"), reactions[0] + reactions[1]);
            advanceTo(step + 3.33 + 0.05);
            // The reaction has the number of the move, and the other one must not have started.
            EXPECT_EQ(played("exp_" + std::to_string(move)), reactions[move] + 1);
            EXPECT_EQ(played("exp_" + std::to_string(1 - move)), reactions[1 - move]);

            advanceTo(step + 3.33 + 1.16 + 0.05);
            if (move == 0) {
                EXPECT_EQ(played("changeDress"), changes) << "she changes only after exp_1";
                continue;
            }
            // The number read from the hanger, say 2, must return in both halves of her dress:
            // up_2 and down_2.
            EXPECT_EQ(played("changeDress"), changes + 1);
            EXPECT_TRUE(nodeAtPath(kUpper)->isVisible());
            EXPECT_TRUE(shows(kUpper, "wakeUp/dress/up_" + std::to_string(dress) + ".png"));
            EXPECT_TRUE(shows(kLower, "wakeUp/dress/down_" + std::to_string(dress) + ".png"));
            EXPECT_FALSE(nodeAtPath("girl_1/center/uBody/dressB/dress")->isVisible());
        }
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "six seeds never showed both moves";
}
