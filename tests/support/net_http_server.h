#pragma once
// Starts the Python test HTTP server (tests/support/net_http_server.py) on a free port
// of 127.0.0.1 and kills it when destroyed. Started straight from /usr/bin/python3,
// no shell.

#include <string>
#include <string_view>

#include <sys/types.h>

namespace loom::testing {

class NetHttpServer {
public:
    NetHttpServer() = default;
    ~NetHttpServer() { stop(); }
    NetHttpServer(const NetHttpServer&) = delete;
    NetHttpServer& operator=(const NetHttpServer&) = delete;

    // Waits (a few seconds at most) for the server to print its port. False on failure.
    bool start();
    void stop();

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path) const;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (just bound and released).
int unusedLoopbackPort();

}  // namespace loom::testing
