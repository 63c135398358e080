// The two screens before the main menu: the settings reset and the splash. With no
// promotion server, or one that is slow or never answers, the splash still moves on
// 6 s after it was entered, dropping what the server has not answered at 5 s; neither
// screen takes a touch.

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "engine/core/director.h"
#include "engine/net/http_client.h"
#include "engine/particles/particle_system.h"
#include "game/support/game_fixture.h"
#include "game/support/promo_server.h"
#include "promo/Promotion.h"
#include "shell/Splash.h"

using namespace loom;
using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;

// The virtual time at which the named scene reached `phase`; -1 when it did not.
double sceneAt(const TraceCapture& trace, const std::string& scene, const std::string& phase = "enter") {
    for (const std::string& line : trace.of("scene")) {
        json_error_t err;
        json_t* event = json_loads(line.c_str(), 0, &err);
        bool match = std::string(json_string_value(json_object_get(event, "name"))) == scene &&
                     std::string(json_string_value(json_object_get(event, "phase"))) == phase;
        double t = json_number_value(json_object_get(event, "t"));
        json_decref(event);
        if (match) return t;
    }
    return -1.0;
}

class StartScreens : public GameTest {
protected:
    double enteredAt(const std::string& scene) { return sceneAt(trace, scene); }
    std::string runningClass() const { return runningLayer() ? runningLayer()->typeName() : ""; }
};

}  // namespace

TEST_F(StartScreens, WithNoNetworkTheSplashReachesTheMainMenuSixSecondsAfterItsEntry) {
    AppDelegate app;
    ASSERT_TRUE(app.launch());
    advance(7.0);
    double splash = enteredAt("Splash");
    double menu = enteredAt("MainMenu");
    ASSERT_GE(splash, 0.0);
    ASSERT_GE(menu, 0.0);
    EXPECT_NEAR(splash, 0.4, kFrame);
    EXPECT_NEAR(menu - splash, 6.0, kFrame);
    EXPECT_EQ(runningClass(), "MainMenu");
}

TEST_F(StartScreens, TouchesOnBothStartScreensDoNothing) {
    AppDelegate app;
    ASSERT_TRUE(app.launch());
    // On the settings reset, then all over the splash as it plays.
    tap({320.0f, 480.0f});
    advance(0.6);
    ASSERT_EQ(runningClass(), "Splash");
    for (float y : {100.0f, 430.0f, 480.0f, 900.0f}) {
        tap({320.0f, y});
        advance(1.0);
    }
    for (const std::string& down : trace.of("touch")) {
        if (down.find("\"phase\":\"down\"") == std::string::npos) continue;
        EXPECT_EQ(down.find("\"claimed\":true"), std::string::npos) << down;
    }
    advance(2.0);
    EXPECT_NEAR(enteredAt("MainMenu") - enteredAt("Splash"), 6.0, kFrame);
}

// --- the splash and the promotion server ---------------------------------------

class SplashAndServer : public PromoGameTest {
protected:
    void SetUp() override {
        PromoGameTest::SetUp();
        // Virtual seconds go by in real milliseconds here: the time-out must not be what
        // ends a request before the splash gives up on it, however loaded the machine.
        HttpClient::instance().setTotalTimeout(60.0);
    }
    // The splash as the first scene of the run.
    Splash* startSplash() {
        runFirst(Splash::createScene());
        auto* splash = dynamic_cast<Splash*>(runningLayer());
        EXPECT_NE(splash, nullptr);
        return splash;
    }
    static ParticleSystem* podium(Node* splash) {
        for (Node* child : splash->children()) {
            if (auto* particles = dynamic_cast<ParticleSystem*>(child)) return particles;
        }
        return nullptr;
    }
    double jingleAt() const {
        for (const std::string& line : trace.of("sound")) {
            if (line.find("allPubSounds/Lumen_Kite.mp3") == std::string::npos) continue;
            json_error_t err;
            json_t* event = json_loads(line.c_str(), 0, &err);
            double t = json_number_value(json_object_get(event, "t"));
            json_decref(event);
            return t;
        }
        return -1.0;
    }
};

TEST_F(SplashAndServer, TheSplashResetsThePromotionKeysBeforeItAsksTheServer) {
    // What an earlier run left behind.
    for (auto key : {settings::rulesMetaResponce, settings::rulesExitMetaResponce, settings::exitImagePath,
                     settings::adImagePath, settings::newImagePath}) {
        key.set("left by the last run");
    }
    settings::laodingImages.set(false);
    for (auto key : {settings::downloadAdImageComplete, settings::downloadExitImageComplete,
                     settings::downloadThumbImageComplete}) {
        key.set(true);
    }
    useServer("never");
    startSplash();

    for (auto key : {settings::rulesMetaResponce, settings::rulesExitMetaResponce, settings::exitImagePath,
                     settings::adImagePath, settings::newImagePath}) {
        EXPECT_EQ(key.get(), "NULL") << key.name;
    }
    EXPECT_TRUE(settings::laodingImages.get());
    for (auto key : {settings::downloadAdImageComplete, settings::downloadExitImageComplete,
                     settings::downloadThumbImageComplete}) {
        EXPECT_FALSE(key.get()) << key.name;
    }
    // Reset first: with the old flags up the downloader would ask for nothing.
    EXPECT_EQ(requestedUrls().size(), 2u);
    size_t lastReset = 0, firstRequest = 0;
    for (size_t i = 0; i < trace.lines().size(); ++i) {
        const std::string& line = trace.lines()[i];
        if (line.find("\"downloadThumbImageComplete\"") != std::string::npos) lastReset = i;
        if (firstRequest == 0 && line.find("\"ev\":\"http\"") != std::string::npos) firstRequest = i;
    }
    EXPECT_LT(lastReset, firstRequest);
}

class SplashOverAnUnansweringServer : public SplashAndServer,
                                      public ::testing::WithParamInterface<const char*> {};

TEST_P(SplashOverAnUnansweringServer, DropsTheRequestsAtFiveSecondsAndMovesOnAtSix) {
    useServer(GetParam());
    Splash* splash = startSplash();
    ASSERT_NE(splash, nullptr);
    double entered = now();
    ParticleSystem* particles = podium(splash);
    ASSERT_NE(particles, nullptr);
    EXPECT_FALSE(particles->isActive());
    ASSERT_EQ(HttpClient::instance().pendingCount(), 2u);

    // The jingle and the podium a second after the entry transition.
    double ready = sceneAt(trace, "Splash", "ready");
    ASSERT_GE(ready, 0.0);
    advanceTo(ready + 1.0 - kFrame);
    EXPECT_LT(jingleAt(), 0.0);
    EXPECT_FALSE(particles->isActive());
    advanceTo(ready + 1.0 + kFrame / 2);
    EXPECT_NEAR(jingleAt() - ready, 1.0, kFrame / 2);
    EXPECT_TRUE(particles->isActive());

    // Still out just before 5 s, abandoned at 5 s: nothing of them can arrive now.
    advanceTo(entered + 5.0 - kFrame);
    EXPECT_EQ(HttpClient::instance().pendingCount(), 2u);
    advanceTo(entered + 5.0 + kFrame / 2);
    EXPECT_EQ(HttpClient::instance().pendingCount(), 0u);
    EXPECT_FALSE(Promotion::instance()->busy());
    EXPECT_EQ(settings::rulesMetaResponce.get(), "NULL");
    EXPECT_EQ(settings::rulesExitMetaResponce.get(), "NULL");

    // The main menu follows a second later.
    advanceTo(entered + 6.0 - kFrame);
    EXPECT_LT(sceneAt(trace, "MainMenu"), 0.0);
    advanceTo(entered + 6.0 + kFrame);
    EXPECT_NEAR(sceneAt(trace, "MainMenu") - entered, 6.0, kFrame / 2);
    EXPECT_EQ(settings::useCase.get(), 2);
    EXPECT_EQ(settings::show.get(), 1);
}

// A server that answers in 30 s is, to the splash, as good as one that never does.
INSTANTIATE_TEST_SUITE_P(StartScreens, SplashOverAnUnansweringServer, ::testing::Values("slow-30", "never"));
