#pragma once
// What a game library gives the hosts: its application object and its built-in
// autoplay script (the whole game played from launch).

#include <memory>
#include <string>

#include "engine/core/application.h"

std::unique_ptr<loom::Application> createGameApplication();
std::string gameAutoplayScript();
// Hands the host's settings (promotion server, privacy page) to the game before launch.
void configureGame(const std::string& promoBaseUrl, const std::string& privacyUrl);
