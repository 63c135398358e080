#pragma once
// What a game library gives the hosts: its application object and its built-in
// autoplay script (the whole game played from launch).

#include <memory>
#include <string>

#include "engine/core/application.h"

std::unique_ptr<loom::Application> createGameApplication();
std::string gameAutoplayScript();
// Hands the host's settings to the game before launch: the promotion server, the
// privacy page, and the scene to start at (empty: the usual splash). False, with a
// reason, when the start scene is unknown.
bool configureGame(const std::string& promoBaseUrl, const std::string& privacyUrl, const std::string& startScene,
                   std::string* error);
// A scene class the game can run (the names --start and a script's `until` take).
bool gameKnowsScene(const std::string& className);
// The run is ending: whatever the game still has in flight is abandoned cleanly.
void shutdownGame();
