// What the hosts call in the game besides its application object: its settings
// before launch and its tidy-up at the end of a run.

#include <string>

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

bool gameKnowsScene(const std::string& className) { return scenes::known(className); }

#include "promo/Promotion.h"

void shutdownGame() {
    // Downloads still out leave no temporaries behind.
    Promotion::instance()->reset();
}
