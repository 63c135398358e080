#pragma once
// Where the game reaches out: the promotion server's base address and the privacy
// page. Settings of the host (command line on the desktop), empty by default: then no
// promotion request is sent and the privacy link opens nothing.

#include <string>

struct GameConfig {
    std::string promoBaseUrl;
    std::string privacyUrl;
    // The scene the settings reset hands over to instead of the splash (QA runs).
    std::string startScene;

    static GameConfig& instance();
};
