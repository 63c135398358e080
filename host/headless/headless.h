#pragma once

#include <string>

#include "host/common/options.h"

namespace loom::host {

// Runs the game without a window on the virtual clock; returns the exit status.
int runHeadless(const Options& options, const std::string& exeDir);

}  // namespace loom::host
