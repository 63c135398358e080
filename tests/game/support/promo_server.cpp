/*
 * Runs a Python script as a child process and learns its port from the child's standard output,
 * read through a pipe. A base address is usable only after start has succeeded, because it is
 * built from the stored port. Stopping kills and reaps the child, and also cleans up after a start
 * that got no port.
 */
#include "game/support/promo_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>


extern char** environ;

namespace loom::testing {

namespace {

constexpr int kWaitMillis = 10000;

// The server's first line is "PORT <n>".
int portFrom(int fd) {
    char line[64] = {};
    size_t got = 0;
    while (got + 1 < sizeof line) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, kWaitMillis) <= 0) return 0;
        ssize_t n = ::read(fd, line + got, sizeof line - 1 - got);
        if (n <= 0) return 0;
        got += static_cast<size_t>(n);
        line[got] = '\0';
        int port = 0;
        // A read may end inside the number, and the newline in the sscanf format also matches
        // nothing: "PORT 80" out of "PORT 8080" would already scan as 80. The separate search for
        // a newline makes sure the number is complete.
        if (std::sscanf(line, "PORT %d\n", &port) == 1 && std::string(line).find('\n') != std::string::npos) {
            return port;
        }
    }
    return 0;
}

}  // namespace

bool PromoServer::start() {
    std::string python = "/usr/bin/python3";
    std::string script = std::string(LOOM_SOURCE_DIR) + "/tests/game/support/promo_server.py";
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    char* argv[] = {python.data(), script.data(), nullptr};
    bool spawned = posix_spawn(&pid_, python.c_str(), &files, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    ::close(out[1]);
    // Keeps stop from signalling a process that was never started.
    if (!spawned) pid_ = -1;
    port_ = spawned ? portFrom(out[0]) : 0;
    ::close(out[0]);
    if (port_ == 0) stop();
    return port_ != 0;
}

void PromoServer::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    port_ = 0;
}

std::string PromoServer::base(std::string_view variant) const {
    std::string address = "http://127.0.0.1:" + std::to_string(port_);
    if (!variant.empty()) address += "/v/" + std::string(variant);
    return address;
}

}  // namespace loom::testing
