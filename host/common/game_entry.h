#pragma once
// What a game library gives the hosts: its application object and its built-in
// autoplay script (the whole game played from launch).

#include <memory>
#include <string>

#include "engine/core/application.h"

std::unique_ptr<loom::Application> createGameApplication();
std::string gameAutoplayScript();
