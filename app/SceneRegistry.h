#pragma once
// The scene classes by name, for the runner's --start (QA jumps straight to a level).

#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace scenes {

// A new scene of the named class (as in "GamePlaySceneSpa"), or null for an unknown name.
loom::Scene* create(const std::string& className);
bool known(const std::string& className);
std::vector<std::string> names();

}  // namespace scenes
