#pragma once
// The game binary's command line (shared by the window and the headless runner).

#include <optional>
#include <string>
#include <vector>

namespace loom::host {

struct Options {
    bool headless = false;
    bool seedGiven = false;
    unsigned seed = 1;
    std::string dataDir;
    std::string assetsDir;
    std::string scriptFile;
    std::string traceFile;
    std::string startScene;
    bool autoplay = false;
    bool checkAssets = false;
    bool demo = false;
    std::string captureDir;
    double hostDelay = 1.0;
    std::string promoUrl;
    double netTimeout = 0.0;  // total time-out of every transfer; 0: the engine's
    std::string privacyUrl;
    std::string recordFile;
    bool help = false;
};

// Parses argv; on a bad argument returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string* error);

const char* usageText();

}  // namespace loom::host
