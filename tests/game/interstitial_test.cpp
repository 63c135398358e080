// The interstitial every screen requests as it is built: the loading overlay, the
// messages to the Java host on their timers, the host's "ad closed" call, and the
// selector registrations that follow the newest screen.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/Settings.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "engine/ui/progress_bar.h"
#include "game/support/game_fixture.h"
#include "promo/NDKHelper.h"
#include "promo/loadAd.h"

using namespace loom;

namespace {

constexpr const char* kAdMobParams = R"({"bundleid":"loadADMob"})";
constexpr double kFrame = 1.0 / 30.0;

// A screen at its smallest: it asks for the interstitial while it is built, as every
// screen of the game does.
class AdScreen : public loadAd {
public:
    explicit AdScreen(Menu* menu = nullptr) {
        if (menu) addChild(menu);
        loadInterAd(this, menu);
    }
};

class Interstitial : public loom::testing::GameTest {
protected:
    // Builds a screen and runs it as the first scene; the clock starts with it.
    AdScreen* openScreen(Menu* menu = nullptr) {
        auto* screen = make<AdScreen>(menu);
        auto* scene = make<Scene>();
        scene->addChild(screen);
        runFirst(scene);
        start_ = now();
        return screen;
    }

    // Seconds since the screen was built at which `done` first holds (checked after
    // every frame); infinity if it does not within `limit`.
    double secondsUntil(const std::function<bool()>& done, double limit = 120.0) {
        while (!done()) {
            if (now() - start_ > limit) return std::numeric_limits<double>::infinity();
            frames(1);
        }
        return now() - start_;
    }
    double whenSent(const std::string& name) {
        return secondsUntil([this, name] {
            for (const auto& m : sent()) {
                if (m.name == name) return true;
            }
            return false;
        });
    }
    double whenOverlayGone(AdScreen* screen) {
        return secondsUntil([screen] { return screen->loadingOverlay() == nullptr; });
    }

    static std::vector<std::string> adSelectors() {
        std::vector<std::string> names;
        for (const NDKCallbackNode& e : NDKHelper::Selectors()) {
            if (e.getGroup() == "AdSelectors") names.push_back(e.getName());
        }
        return names;
    }
    static Node* targetOf(const std::string& name) {
        for (const NDKCallbackNode& e : NDKHelper::Selectors()) {
            if (e.getName() == name) return e.getTarget();
        }
        return nullptr;
    }

    double start_ = 0.0;
};

TEST_F(Interstitial, BuildingAScreenCoversItAndAsksTheHostForAnAd) {
    AdScreen* screen = openScreen();

    std::vector<std::string> expected{"hideAd", "requestAdMobInterstitial"};
    ASSERT_EQ(sentNames(), expected);
    EXPECT_EQ(sent()[0].params, "null");
    EXPECT_EQ(sent()[1].params, kAdMobParams);
    EXPECT_TRUE(settings::isOnLoading.get());
    EXPECT_EQ(screen->scaleY(), 1.0f);

    Sprite* overlay = screen->loadingOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parent(), screen);
    EXPECT_EQ(overlay->localZOrder(), 9);
    EXPECT_EQ(overlay->anchor(), (Vec2{0, 0}));
    EXPECT_EQ(overlay->position(), (Vec2{0, 0}));
    EXPECT_EQ(overlay->contentSize(), (Size{640, 960})) << "the overlay image is in the pack";
    ASSERT_EQ(overlay->childCount(), 2u);
    // The strip under the bar's z, both at the bar position: the middle, 34 % of the height below it.
    Vec2 barPos{320.0f, 153.6f};
    for (Node* child : overlay->children()) EXPECT_EQ(child->position(), barPos);
    auto* bar = dynamic_cast<ProgressBar*>(overlay->children()[0]);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->localZOrder(), 2);
    EXPECT_EQ(bar->percentage(), 0.0f);
    EXPECT_EQ(bar->midpoint(), (Vec2{0.0f, 0.5f}));
    EXPECT_EQ(bar->changeRate(), (Vec2{1.0f, 0.0f}));
    EXPECT_EQ(overlay->children()[1]->localZOrder(), 3);

    EXPECT_EQ(adSelectors(), std::vector<std::string>{"returnFromAD"});
    EXPECT_EQ(targetOf("returnFromAD"), screen);
}

TEST_F(Interstitial, WithTheDefaultsTheLoadGoesOutAt2SecondsAndTheOverlayLeavesAt6Point2) {
    AdScreen* screen = openScreen();
    ProgressBar* bar = dynamic_cast<ProgressBar*>(screen->loadingOverlay()->children()[0]);
    Ref<ProgressBar> keep(bar);

    double load = whenSent("loadAdMobInterstitial");
    EXPECT_GT(load, 1.96);
    EXPECT_LE(load, 2.0 + kFrame);
    EXPECT_EQ(sent().back().params, kAdMobParams);
    EXPECT_EQ(adSelectors(), std::vector<std::string>{"onCloseReturn"}) << "the load replaces the request's selector";
    EXPECT_EQ(targetOf("onCloseReturn"), screen);

    advanceTo(start_ + 3.5);
    EXPECT_NEAR(bar->percentage(), 50.0f, 1.0f) << "1 s wait, then 5 s to fill";
    EXPECT_TRUE(settings::isOnLoading.get());

    double show = whenSent("showAd");
    EXPECT_NEAR(show, 6.0, kFrame);
    EXPECT_FALSE(settings::isOnLoading.get());
    EXPECT_NE(screen->loadingOverlay(), nullptr) << "the overlay stays 0.2 s past the show";

    double gone = whenOverlayGone(screen);
    EXPECT_GT(gone, 6.16);
    EXPECT_LE(gone, 6.2 + kFrame);
    EXPECT_EQ(bar->parent(), nullptr);
    EXPECT_EQ(screen->childCount(), 0u);
    std::vector<std::string> all{"hideAd", "requestAdMobInterstitial", "loadAdMobInterstitial", "showAd"};
    EXPECT_EQ(sentNames(), all);
}

// Server values steer the timing; whatever they are, the overlay leaves.
struct Timing {
    int useCase, load, show;
    double loadAt, showAt, goneAt;  // seconds after construction; 0: not fixed, but bounded
    const char* name;
};

class InterstitialTiming : public Interstitial, public ::testing::WithParamInterface<Timing> {};

TEST_P(InterstitialTiming, TheLoadTheShowAndTheOverlayLeavingComeOnTheirTimers) {
    const Timing& c = GetParam();
    settings::useCase.set(c.useCase);
    settings::load.set(c.load);
    settings::show.set(c.show);
    AdScreen* screen = openScreen();
    EXPECT_TRUE(settings::isOnLoading.get());

    constexpr double kNever = std::numeric_limits<double>::infinity();
    double load = kNever, show = kNever, gone = kNever;
    secondsUntil([&] {
        double t = now() - start_;
        for (const auto& m : sent()) {
            if (m.name == "loadAdMobInterstitial" && load == kNever) load = t;
            if (m.name == "showAd" && show == kNever) show = t;
        }
        if (!screen->loadingOverlay() && gone == kNever) gone = t;
        return load != kNever && show != kNever && gone != kNever;
    });
    EXPECT_FALSE(settings::isOnLoading.get());
    ASSERT_LT(gone, 60.0) << "the overlay must not stay for ever";
    ASSERT_LT(load, 60.0);
    EXPECT_LE(show, gone);
    if (c.goneAt > 0) {
        EXPECT_NEAR(load, c.loadAt, kFrame + 1e-9);
        EXPECT_NEAR(show, c.showAt, kFrame + 1e-9);
        EXPECT_NEAR(gone, c.goneAt, kFrame + 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, InterstitialTiming,
                         ::testing::Values(Timing{2, 5, 1, 2.0, 6.0, 6.2, "Two"},
                                           Timing{1, 5, 1, 2.0, 6.0, 6.2, "OneTimesLikeTwo"},
                                           Timing{3, 5, 1, 0.2, 0.4, 0.4, "ThreeLeavesAfter0Point4"},
                                           Timing{7, 5, 1, 2.0, 6.0, 6.2, "UnknownTakesTheTimingOfTwo"},
                                           Timing{0, 5, 1, 2.0, 6.0, 6.2, "ZeroIsUnknownToo"},
                                           Timing{2, 2, 3, 4.0, 3.0, 3.2, "AShortBarLeavesBeforeTheLoad"},
                                           Timing{2, -4, -1, 0, 0, 0, "NegativeDurations"},
                                           Timing{2, 100000, 100000, 0, 0, 0, "AbsurdDurations"}),
                         [](const auto& variant) { return std::string(variant.param.name); });

TEST_F(Interstitial, TheMenuIsDisabledWhileTheOverlayIsUp) {
    auto* menu = Menu::create({ImageItem::create("soundOn.png", "soundOff.png", [](Object*) {})});
    AdScreen* screen = openScreen(menu);
    EXPECT_FALSE(menu->isEnabled());
    advanceTo(start_ + 6.0);
    EXPECT_FALSE(menu->isEnabled());
    whenOverlayGone(screen);
    EXPECT_TRUE(menu->isEnabled());
}

TEST_F(Interstitial, ClosingTheAdWhileTheOverlayIsUpRemovesItAtOnceAndStopsTheBar) {
    auto* menu = Menu::create({ImageItem::create("soundOn.png", "soundOff.png", [](Object*) {})});
    AdScreen* screen = openScreen(menu);
    Ref<ProgressBar> bar(dynamic_cast<ProgressBar*>(screen->loadingOverlay()->children()[0]));

    // Before the load only "returnFromAD" listens: a close that early reaches nothing.
    advanceTo(start_ + 1.0);
    fromHost("onCloseReturn");
    frames(2);
    EXPECT_NE(screen->loadingOverlay(), nullptr);

    advanceTo(start_ + 3.0);
    clearSent();
    fromHost("onCloseReturn");
    frames(1);  // host calls reach the screen as it steps its actions
    float filled = bar->percentage();
    EXPECT_GT(filled, 30.0f);
    EXPECT_EQ(screen->loadingOverlay(), nullptr);
    EXPECT_EQ(screen->childCount(), 1u) << "only the menu is left";
    EXPECT_EQ(bar->parent(), nullptr);
    EXPECT_EQ(bar->runningActionCount(), 0u);
    EXPECT_FALSE(settings::isOnLoading.get());
    EXPECT_TRUE(menu->isEnabled());

    advanceTo(start_ + 10.0);
    EXPECT_EQ(bar->percentage(), filled) << "the bar stopped where it was";
    EXPECT_TRUE(sentNames().empty()) << "no show follows a stopped bar";
}

TEST_F(Interstitial, ALateCloseChangesOnlyTheScaleAndTheKeys) {
    auto* menu = Menu::create({ImageItem::create("soundOn.png", "soundOff.png", [](Object*) {})});
    AdScreen* screen = openScreen(menu);
    whenOverlayGone(screen);
    size_t children = screen->childCount();
    settings::scaleY.set(true);
    settings::adData.set(48);
    settings::isOnLoading.set(true);
    clearSent();

    fromHost("onCloseReturn");
    frames(1);
    EXPECT_FLOAT_EQ(screen->scaleY(), 0.95f);
    EXPECT_EQ(screen->anchor(), (Vec2{0, 0}));
    EXPECT_FALSE(settings::isOnLoading.get());
    EXPECT_EQ(sentNames(), std::vector<std::string>{"showAd"});
    EXPECT_EQ(screen->childCount(), children);
    EXPECT_TRUE(menu->isEnabled());
}

TEST_F(Interstitial, AScreenThatClearsItsChildrenLeavesTheLoaderNothingStale) {
    auto* menu = Menu::create({ImageItem::create("soundOn.png", "soundOff.png", [](Object*) {})});
    AdScreen* screen = openScreen(menu);
    advanceTo(start_ + 2.5);
    screen->removeAllChildren();
    frames(1);  // the pool lets the overlay and the menu go
    EXPECT_EQ(screen->loadingOverlay(), nullptr);

    fromHost("onCloseReturn");
    advanceTo(start_ + 8.0);
    EXPECT_FALSE(settings::isOnLoading.get());
    EXPECT_EQ(screen->childCount(), 0u);
}

TEST_F(Interstitial, ReturnFromAdOnlyWritesItsLogLine) {
    AdScreen* screen = openScreen();
    clearSent();
    fromHost("returnFromAD", R"({"status":"ok"})");
    frames(1);
    bool logged = false;
    for (const std::string& l : trace.of("log")) logged |= l.find("i am called returnFromAD") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_NE(screen->loadingOverlay(), nullptr);
    EXPECT_TRUE(sentNames().empty());
    EXPECT_TRUE(settings::isOnLoading.get());
}

TEST_F(Interstitial, OnlyTheNewestScreenAnswersTheHost) {
    AdScreen* first = openScreen();
    advanceTo(start_ + 1.0);
    auto* second = make<AdScreen>();
    runningLayer()->scene()->addChild(second);

    // The first screen's load (at 2 s) comes after the second was built; the second's
    // own load (at 3 s) takes the group back.
    advanceTo(start_ + 2.5);
    EXPECT_EQ(targetOf("onCloseReturn"), first);
    advanceTo(start_ + 3.5);
    EXPECT_EQ(adSelectors(), std::vector<std::string>{"onCloseReturn"});
    EXPECT_EQ(targetOf("onCloseReturn"), second);

    fromHost("onCloseReturn");
    frames(1);
    EXPECT_EQ(second->loadingOverlay(), nullptr);
    EXPECT_NE(first->loadingOverlay(), nullptr) << "the first screen's overlay keeps its own timer";
}

}  // namespace

// --- leaving a screen under its overlay -------------------------------------------------

namespace {

struct LeaveCase {
    double leaveAt;     // seconds after the first screen was built
    bool nextLoads;     // the next screen asks for an interstitial too
    bool overlayUpAtLeave;
};

class LeavingUnderTheOverlay : public Interstitial, public ::testing::WithParamInterface<LeaveCase> {};

}  // namespace

// The host is slow: it never closes the ad. A screen left while its overlay is up must
// not leave "isOnLoading" true for every later exit dialog; a next screen that loads
// keeps its own true until its own overlay leaves.
TEST_P(LeavingUnderTheOverlay, GivesTheLoadingFlagBack) {
    const LeaveCase& c = GetParam();
    AdScreen* first = openScreen();
    Weak<AdScreen> firstAlive(first);
    secondsUntil([&] { return now() - start_ >= c.leaveAt - 1e-9; });
    EXPECT_EQ(first->loadingOverlay() != nullptr, c.overlayUpAtLeave);
    EXPECT_EQ(settings::isOnLoading.get(), c.overlayUpAtLeave);

    auto* scene = make<Scene>();
    AdScreen* next = nullptr;
    if (c.nextLoads) {
        next = make<AdScreen>();
        scene->addChild(next);
    }
    Director::instance().replaceScene(scene, 0.5);
    clearSent();
    // The fade ends and the first screen is destroyed.
    ASSERT_LT(secondsUntil([&] { return firstAlive.get() == nullptr; }, 120.0), 120.0);
    EXPECT_EQ(settings::isOnLoading.get(), c.nextLoads) << "right after the first screen went";
    if (next) {
        ASSERT_NE(next->loadingOverlay(), nullptr);
        start_ = now();
        EXPECT_LT(whenOverlayGone(next), 10.0);
        EXPECT_FALSE(settings::isOnLoading.get());
    }
    // Nothing of the first screen's timers reaches the host after it has gone: the one
    // load request is the next screen's.
    size_t loads = 0;
    for (const auto& m : sent()) loads += m.name == "loadAdMobInterstitial";
    EXPECT_EQ(loads, c.nextLoads ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(SlowHost, LeavingUnderTheOverlay,
                         ::testing::Values(LeaveCase{1.0, true, true}, LeaveCase{3.6, true, true},
                                           LeaveCase{6.5, true, false}, LeaveCase{1.0, false, true},
                                           LeaveCase{3.6, false, true}, LeaveCase{6.5, false, false}));
