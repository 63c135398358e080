/*
 * Shows a note for each link and starts the desktop's opener as a child process for web links. The
 * ids of started children stay in a list until reap() or the destructor polls them; neither
 * blocks, because WNOHANG returns at once.
 */
#include "host/desktop/link_opener.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "engine/core/log.h"

extern char** environ;

namespace loom::host {

LinkOpener::~LinkOpener() {
    // The browser lives on; only the opener's own process is waited for.
    for (pid_t pid : children_) waitpid(pid, nullptr, WNOHANG);
}

bool LinkOpener::isWebLink(const std::string& url) {
    bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    return web && url.size() < 4096 &&
           std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 127; });
}

void LinkOpener::open(const std::string& url) {
    // Set before the link is checked, so a refused link shows its note too.
    note_ = "would open: " + url;
    noteUntil_ = SDL_GetTicks64() + kNoteMilliseconds;
    if (!isWebLink(url)) return;
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        log::info("no desktop opener for %s", url.c_str());
        return;
    }
    children_.push_back(pid);
}

std::string LinkOpener::note(uint64_t nowMs) const { return nowMs < noteUntil_ ? note_ : std::string(); }

void LinkOpener::reap() {
    // waitpid gives 0 while the child still runs; its id, or -1 for an error, drops the entry.
    std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace loom::host
