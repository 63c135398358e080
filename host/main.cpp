// runway-dreams: the game in a window, or headless for tests and QA.

#include <cstdio>
#include <string>
#include <vector>

#include "host/common/boot.h"
#include "host/common/options.h"
#include "host/desktop/desktop.h"
#include "host/headless/headless.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = loom::host::parseOptions(args, &error);
    // Status 2 is for a command line that cannot be carried out; help that was asked for goes to
    // standard output with status 0.
    if (!options) {
        std::fprintf(stderr, "runway-dreams: %s\n%s", error.c_str(), loom::host::usageText());
        return 2;
    }
    if (options->help) {
        std::fputs(loom::host::usageText(), stdout);
        return 0;
    }
    std::string exeDir = loom::host::executableDir();
    // Without a display the run falls back to headless, except when a recording was asked for:
    // that takes its events from the window, so the program ends with an error.
    if (!options->headless && !loom::host::hasDisplay()) {
        if (!options->recordFile.empty()) {
            std::fprintf(stderr, "runway-dreams: --record needs a display\n");
            return 2;
        }
        options->headless = true;
    }
    if (options->headless) return loom::host::runHeadless(*options, exeDir);
    return loom::host::runDesktop(*options, exeDir);
}
