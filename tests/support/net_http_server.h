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

// A port of 127.0.0.1 that refuses every connection: a socket bound to it and never
// listening, held for as long as this object lives, so no other process can take the
// port between the test choosing it and connecting to it.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }  // 0 when no port could be bound
    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path) const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace loom::testing
