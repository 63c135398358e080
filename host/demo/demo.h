#pragma once
// A small scene that is not part of the game: sprites, a timeline, particles, a menu
// button and touch, for the engine's own tests and for trying the window.

#include <memory>
#include <string>

#include "engine/core/application.h"

namespace loom::demo {

std::unique_ptr<Application> createDemoApplication();
std::string demoAutoplayScript();

}  // namespace loom::demo
