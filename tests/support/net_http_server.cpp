/*
 * Runs a Python HTTP server as a child process and builds URLs for it and for a port that refuses
 * connections. The child's standard output is a pipe: start() spawns the script and reads the line
 * carrying the port number, which url() then uses. Once the pipe exists, a failed start ends in
 * stop(), so neither child nor descriptor stays behind.
 */
#include "support/net_http_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace loom::testing {

namespace {
constexpr const char* kPython = "/usr/bin/python3";
constexpr int kStartMillis = 10000;

// Reads the server's first line ("PORT <n>"); 0 when it does not come in time.
int readPort(int fd) {
    std::string line;
    // One read may return only part of the line, so pieces are joined until a newline comes.
    // kStartMillis bounds each wait, not their sum.
    while (line.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kStartMillis) <= 0) return 0;
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return 0;
        line.append(buf, static_cast<size_t>(n));
    }
    int port = 0;
    return std::sscanf(line.c_str(), "PORT %d", &port) == 1 ? port : 0;
}
}  // namespace

bool NetHttpServer::start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string script = std::string(LOOM_SOURCE_DIR) + "/tests/support/net_http_server.py";
    char* argv[] = {const_cast<char*>(kPython), script.data(), nullptr};
    int rc = posix_spawn(&pid_, kPython, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // With the parent's write end closed, a child that dies early shows in readPort as end of
    // file, not as a time-out.
    out_ = fds[0];
    if (rc != 0) {
        pid_ = -1;
        stop();
        return false;
    }
    port_ = readPort(out_);
    if (port_ == 0) stop();
    return port_ != 0;
}

void NetHttpServer::stop() {
    // Resetting both members makes a second call, such as the destructor's, do nothing.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (out_ >= 0) ::close(out_);
    out_ = -1;
}

std::string NetHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

RefusingPort::RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The address still holds port 0, so the kernel picks a free one and getsockname reads it
    // back.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port_ = ntohs(addr.sin_port);
    }
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

std::string RefusingPort::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace loom::testing
