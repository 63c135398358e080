// The two screens before the main menu: the settings reset and the splash. With no
// promotion server the splash still moves on 6 s after it was entered, and neither
// screen takes a touch.

#include <gtest/gtest.h>
#include <jansson.h>

#include <string>

#include "app/AppDelegate.h"
#include "game/support/game_fixture.h"

using namespace loom;
using namespace loom::testing;

namespace {

constexpr double kFrame = 1.0 / 30.0;

class StartScreens : public GameTest {
protected:
    // The virtual time at which the named scene was entered; -1 when it was not.
    double enteredAt(const std::string& scene) {
        for (const std::string& line : trace.of("scene")) {
            json_error_t err;
            json_t* event = json_loads(line.c_str(), 0, &err);
            bool match = std::string(json_string_value(json_object_get(event, "name"))) == scene &&
                         std::string(json_string_value(json_object_get(event, "phase"))) == "enter";
            double t = json_number_value(json_object_get(event, "t"));
            json_decref(event);
            if (match) return t;
        }
        return -1.0;
    }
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
