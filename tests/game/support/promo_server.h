#pragma once
// The promotion server of the game tests (promo_server.py beside this file), started
// on a free port of 127.0.0.1 and killed when destroyed; and a game fixture that talks
// to it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "game/support/game_fixture.h"

namespace loom::testing {

class PromoServer {
public:
    PromoServer() = default;
    ~PromoServer() { stop(); }
    PromoServer(const PromoServer&) = delete;
    PromoServer& operator=(const PromoServer&) = delete;

    // False when the server did not report its port within a few seconds.
    bool start();
    void stop();

    // The base address the game is given: the happy server, or one of the variants
    // the script lists ("404", "never", "img-garbage", ...).
    std::string base(std::string_view variant = {}) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A game run with one promotion server for the whole suite, a fresh downloader for
// each test and short network time-outs (a server that never answers costs a second).
class PromoGameTest : public GameTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Points the game at the server (or a variant of it); "none" leaves it unset.
    void useServer(std::string_view variant = {});
    // Steps frames until `done` holds, each waiting first for every transfer that is out
    // (as a headless run does); at most `maxFrames`.
    bool pumpUntil(const std::function<bool()>& done, int maxFrames = 300);
    // The launch values the splash writes before it starts the downloads.
    void splashReset();
    // The happy path of the downloader: configurations stored, images in place.
    void downloadEverything();
    // Requests sent so far under `tag` (the trace's "http" events without a status).
    std::vector<std::string> requestedUrls(std::string_view tag = "Get Response") const;

    static PromoServer* server();
};

}  // namespace loom::testing
