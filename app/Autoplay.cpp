// The built-in autoplay: the game played from launch, level by level.

#include <string>

std::string gameAutoplayScript() {
    return "# launch: the settings reset hands over to the splash\n"
           "until Policy ready\n"
           "until Splash ready within 5\n"
           "wait 7\n";
}

#include "app/GameConfig.h"

void configureGame(const std::string& promoBaseUrl, const std::string& privacyUrl) {
    GameConfig::instance().promoBaseUrl = promoBaseUrl;
    GameConfig::instance().privacyUrl = privacyUrl;
}
