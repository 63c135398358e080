#pragma once
// Runs the game binary as a child process (no shell) and collects what it printed.

#include <functional>
#include <string>
#include <vector>

namespace loom::testing {

struct GameRun {
    int status = -1;
    std::string out;
    std::string err;
    bool killedBySignal = false;  // the child did not exit by itself
};

// `input` is written to the child's standard input. `env` entries are "NAME=value"
// added to the environment.
GameRun runGame(const std::vector<std::string>& args, const std::string& input = {},
                const std::vector<std::string>& env = {});

// Runs the binary and sends it `signal` once `ready` holds (checked about every 50 ms).
GameRun runGameThenSignal(const std::vector<std::string>& args, int signal, const std::function<bool()>& ready);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// A fresh scratch directory under the system's temporary directory.
std::string scratchDir(const std::string& tag);
// The trace's lines that carry `"ev":"<ev>"`.
std::vector<std::string> traceEvents(const std::string& trace, const std::string& ev);

}  // namespace loom::testing
