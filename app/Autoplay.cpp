// The built-in autoplay: the game played from launch, level by level.

#include <string>

std::string gameAutoplayScript() {
    return "# launch: the settings reset hands over to the splash\n"
           "until Policy ready\n"
           "until Splash ready within 5\n"
           "wait 7\n";
}

#include "app/GameConfig.h"
#include "app/SceneRegistry.h"

bool configureGame(const std::string& promoBaseUrl, const std::string& privacyUrl, const std::string& startScene,
                   std::string* error) {
    if (!startScene.empty() && !scenes::known(startScene)) {
        if (error) *error = "--start: no scene class named '" + startScene + "'";
        return false;
    }
    GameConfig::instance().promoBaseUrl = promoBaseUrl;
    GameConfig::instance().privacyUrl = privacyUrl;
    GameConfig::instance().startScene = startScene;
    return true;
}
