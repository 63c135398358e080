#pragma once

#include <string>

#include "host/common/options.h"

namespace loom::host {

// Plays the game in a window at 30 frames a second; returns the exit status.
int runDesktop(const Options& options, const std::string& exeDir);

}  // namespace loom::host
