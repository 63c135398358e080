#pragma once

#include <string>

#include "host/common/options.h"
#include "host/runner/script.h"

namespace loom::host {

// Runs the game without a window on the virtual clock; returns the exit status.
int runHeadless(const Options& options, const std::string& exeDir);

// Reads the run's script: the autoplay, a file, standard input, or a few idle seconds
// when none is named. On a bad script returns false with the file and line in `error`.
bool readRunScript(const Options& options, runner::Script& script, std::string& error);

}  // namespace loom::host
