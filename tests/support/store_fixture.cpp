/*
 * Gives each store test its own scratch directory, records log and trace lines, and offers helpers
 * for files and child processes. SetUp makes the directory and installs the sinks; TearDown
 * removes the sinks, then the directory, then runs the engine's own tear-down, whose lines are
 * therefore not recorded. A test that needs file permissions to count calls dropRoot() inside a
 * body given to runInChild(), because the change cannot be undone in that process.
 */
#include "support/store_fixture.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/trace.h"

namespace loom::testing {

namespace fs = std::filesystem;

void StoreTest::SetUp() {
    EngineTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "loom-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    log::setSink([this](LogLevel level, std::string_view text) { logLines.push_back({level, std::string(text)}); });
    Trace::setSink([this](const std::string& line) { trace.push_back(line); });
}

void StoreTest::TearDown() {
    Trace::setSink(nullptr);
    log::setSink(nullptr);
    // Empty when mkdtemp failed in SetUp, and then there is nothing to remove.
    if (!dir_.empty()) {
        std::error_code ec;
        // Tests take write permission away; give it back so the directory can go.
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(dir_, ec);
    }
    EngineTest::TearDown();
}

std::vector<std::string> StoreTest::scratchFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so sorting is what lets tests compare the list
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> StoreTest::errors() const {
    std::vector<std::string> texts;
    for (const LogLine& line : logLines) {
        if (line.level == LogLevel::Error) texts.push_back(line.text);
    }
    return texts;
}

int runInChild(const std::function<int()>& body) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    if (pid < 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137, the convention shells use.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

bool dropRoot() {
    if (::geteuid() != 0) return true;
    const gid_t nobodyGroup = 65534;
    const uid_t nobody = 65534;
    // The order matters: once the user id is given up, the process may no longer change its
    // groups.
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGroup) == 0 && ::setuid(nobody) == 0;
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace loom::testing
