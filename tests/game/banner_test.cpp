// Banner scaling: asking the host for a banner, and shrinking a screen towards its
// bottom edge once the host has reported the banner's height.

#include <gtest/gtest.h>

#include <memory>

#include "app/Settings.h"
#include "engine/core/application.h"
#include "game/support/game_fixture.h"
#include "promo/NDKHelper.h"
#include "promo/loadBanner.h"

using namespace loom;

namespace {

constexpr const char* kAdMobParams = R"({"bundleid":"loadADMob"})";

class Banner : public loom::testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        screen_ = make<loadBanner>();
        auto* scene = make<Scene>();
        scene->addChild(screen_);
        runFirst(scene);
    }

    loadBanner* screen() const { return screen_; }

    // The host's answer to the banner request, the way the Java side sends it.
    void hostReportsBanner(const std::string& height) {
        fromHost("returnFromBanner", R"({"bundleid":")" + height + R"("})");
        frames(1);
    }

    static size_t bannerEntries() {
        size_t n = 0;
        for (const NDKCallbackNode& e : NDKHelper::Selectors()) n += e.getGroup() == "bannerSel";
        return n;
    }

private:
    loadBanner* screen_ = nullptr;
};

TEST_F(Banner, WithoutAKnownHeightAndWithoutPermissionNothingHappens) {
    Vec2 anchor = screen()->anchor();
    screen()->setSceneScale(screen());
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(screen()->scaleY(), 1.0f);
    EXPECT_EQ(screen()->anchor(), anchor);
    EXPECT_EQ(bannerEntries(), 0u);
}

TEST_F(Banner, WhenBannersAreAllowedTheBannerIsRequestedAndItsAnswerRegistered) {
    settings::bannerAllowed.set(true);
    screen()->setSceneScale(screen());
    screen()->setSceneScale(screen());

    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0].name, "loadAdMobBanner");
    EXPECT_EQ(sent()[0].params, kAdMobParams);
    EXPECT_EQ(screen()->scaleY(), 1.0f) << "no height yet";
    ASSERT_EQ(bannerEntries(), 1u) << "each request replaces the group's entry";
    const NDKCallbackNode& entry = NDKHelper::Selectors().back();
    EXPECT_EQ(entry.getName(), "returnFromBanner");
    EXPECT_EQ(entry.getTarget(), screen());
}

TEST_F(Banner, LoadBannerAdAsksWhateverThePermissionUntilAHeightIsKnown) {
    screen()->loadBannerAd(screen());
    EXPECT_EQ(sentNames(), std::vector<std::string>{"loadAdMobBanner"});
    EXPECT_EQ(bannerEntries(), 1u);
}

TEST_F(Banner, ABannerOfATwentiethOfTheSceneHeightShrinksTheSceneTo95PercentFromTheBottom) {
    settings::bannerAllowed.set(true);
    screen()->setSceneScale(screen());
    hostReportsBanner("48");
    EXPECT_EQ(settings::adData.get(), 48);
    EXPECT_TRUE(settings::scaleY.get());
    EXPECT_EQ(sent().back().name, "hideAd");
    clearSent();

    screen()->setSceneScale(screen());
    EXPECT_EQ(sentNames(), std::vector<std::string>{"showAd"});
    EXPECT_FLOAT_EQ(screen()->scaleY(), 0.95f);
    EXPECT_EQ(screen()->scaleX(), 1.0f);
    EXPECT_EQ(screen()->anchor(), (Vec2{0, 0}));
    // Shrunk towards the bottom edge: the top 48 points are free for the banner.
    EXPECT_NEAR(screen()->toWorldSpace({0, 960}).y, 912.0f, 1e-3f);
    EXPECT_NEAR(screen()->toWorldSpace({0, 0}).y, 0.0f, 1e-3f);

    screen()->stretchBack(screen());
    EXPECT_EQ(screen()->scaleY(), 1.0f);
}

// A height already known (stored by an earlier answer) applied by either way in: the
// share of the screen's own pixels that the banner takes is what the scene gives up.
struct KnownBanner {
    const char* name;
    float screenWidth, screenHeight;  // the device's pixels
    int height;                       // the stored banner height, in those pixels
    bool throughLoadBannerAd;         // or through setSceneScale
    float scaleY;                     // worked out by hand: 1 - height / screen height
};

class KnownBannerHeight : public Banner, public ::testing::WithParamInterface<KnownBanner> {};

TEST_P(KnownBannerHeight, ShrinksTheSceneByItsShareOfTheScreen) {
    const KnownBanner& c = GetParam();
    setCurrentView(std::make_unique<View>("thisGame", c.screenWidth, c.screenHeight));
    settings::scaleY.set(true);
    settings::adData.set(c.height);
    if (c.throughLoadBannerAd) {
        screen()->loadBannerAd(screen());
        EXPECT_EQ(sentNames(), std::vector<std::string>{"showAd"});
    } else {
        screen()->setSceneScale(screen());
    }
    EXPECT_FLOAT_EQ(screen()->scaleY(), c.scaleY);
}

INSTANTIATE_TEST_SUITE_P(
    Banner, KnownBannerHeight,
    ::testing::Values(KnownBanner{"DesignSizeScreen", 640, 960, 48, false, 0.95f},
                      KnownBanner{"ATwiceAsDenseScreenMeasuresInItsOwnPixels", 1280, 1920, 96, false, 0.95f},
                      KnownBanner{"ATwiceAsDenseScreenWithAThinnerBanner", 1280, 1920, 48, false, 0.975f},
                      KnownBanner{"AppliedByLoadBannerAd", 640, 960, 48, true, 0.95f}),
    [](const ::testing::TestParamInfo<KnownBanner>& p) { return std::string(p.param.name); });

TEST_F(Banner, HeightsThatWouldLeaveNothingToSeeKeepTheSceneWhole) {
    for (int height : {0, -48, 480, 900, 960, 961, 5000}) {
        SCOPED_TRACE(height);
        screen()->setScaleY(1.0f);
        settings::scaleY.set(true);
        settings::adData.set(height);
        screen()->setSceneScale(screen());
        EXPECT_EQ(screen()->scaleY(), 1.0f);
    }
}

}  // namespace
