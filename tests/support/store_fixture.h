#pragma once
// Store tests: a scratch directory for settings files, the log and the trace captured,
// and helpers for the tests that need a second process.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "support/engine_fixture.h"

namespace loom::testing {

class StoreTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string scratch(std::string_view name) const { return dir_ + "/" + std::string(name); }
    std::string settingsPath() const { return scratch("settings.sqlite"); }
    // Names in the scratch directory, sorted.
    std::vector<std::string> scratchFiles() const;
    // Texts of the error lines logged since the test began.
    std::vector<std::string> errors() const;

    struct LogLine {
        LogLevel level;
        std::string text;
    };
    std::vector<LogLine> logLines;
    std::vector<std::string> trace;

private:
    std::string dir_;
};

// Runs `body` in a forked child and returns its result as the child's exit status, or
// 128 + the signal that ended it. The child never returns into the test runner.
int runInChild(const std::function<int()>& body);
// In a child: gives up root, so that file permissions apply (root passes every check).
bool dropRoot();

void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path);

}  // namespace loom::testing
