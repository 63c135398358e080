// The game fixture that talks to the promotion test server (promo_server.h).

#include <string>

#include "app/GameConfig.h"
#include "app/Settings.h"
#include "engine/core/trace.h"
#include "engine/net/http_client.h"
#include "engine/net/transfer_loop.h"
#include "game/support/promo_server.h"
#include "promo/Promotion.h"
#include "shell/Splash.h"
#include "support/net_fixture.h"

namespace loom::testing {

// --- the fixture -------------------------------------------------------------

namespace {
// Shared by the tests of a suite; null before the suite starts, after it ends, or when the server
// failed to start.
PromoServer* g_server = nullptr;
constexpr double kShortTimeoutSeconds = 1.0;
}  // namespace

PromoServer* PromoGameTest::server() { return g_server; }

void PromoGameTest::SetUpTestSuite() {
    g_server = new PromoServer();
    // A failed start leaves the pointer null, which SetUp turns into a failure of each test
    // instead of a crash.
    if (!g_server->start()) {
        delete g_server;
        g_server = nullptr;
    }
}

void PromoGameTest::TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
}

void PromoGameTest::SetUp() {
    GameTest::SetUp();
    ASSERT_NE(g_server, nullptr) << "the promotion test server did not start";
    Promotion::instance()->reset();
    HttpClient::instance().setTotalTimeout(kShortTimeoutSeconds);
    // With the addresses empty, a test reaches the server only after it calls useServer.
    GameConfig::instance().promoBaseUrl.clear();
    GameConfig::instance().privacyUrl.clear();
}

void PromoGameTest::TearDown() {
    // googletest runs this even when SetUp stopped at its assertion, so nothing here may use
    // g_server.
    TransferLoop::instance().setRequestObserver(nullptr);
    Promotion::instance()->reset();
    HttpClient::instance().shutdown();
    HttpClient::instance().setTotalTimeout(HttpClient::kDefaultTotalTimeoutSeconds);
    GameConfig::instance().promoBaseUrl.clear();
    GameConfig::instance().privacyUrl.clear();
    GameTest::TearDown();
}

void PromoGameTest::useServer(std::string_view variant) {
    GameConfig::instance().promoBaseUrl = variant == "none" ? std::string() : g_server->base(variant);
}

bool PromoGameTest::pumpUntil(const std::function<bool()>& done, int maxFrames) {
    // The qualification matters: a plain pumpUntil would find this member again and recurse
    // without end.
    return loom::testing::pumpUntil(done, maxFrames);
}

void PromoGameTest::splashReset() { Splash::resetPromotionSettings(); }

void PromoGameTest::downloadEverything() {
    useServer();
    splashReset();
    Promotion::instance()->callForLinks();
    // A failed assertion leaves just this function, so the calling test carries on unless it
    // checks for the failure itself.
    ASSERT_TRUE(pumpUntil([] { return !Promotion::instance()->busy(); }));
    ASSERT_TRUE(settings::downloadExitImageComplete.get());
}

std::vector<std::string> PromoGameTest::requestedUrls(std::string_view tag) const {
    std::vector<std::string> urls;
    std::string tagged = "\"tag\":" + Trace::quote(tag);
    for (const std::string& line : trace.of("http")) {
        // Lines with a status are skipped, so a request that was also answered is not listed
        // twice.
        if (line.find("\"status\"") != std::string::npos || line.find(tagged) == std::string::npos) continue;
        size_t at = line.find("\"url\":\"");
        if (at == std::string::npos) continue;
        // Steps over the 7 characters of "url":" to the first character of the address, which then
        // runs to the next quote.
        at += 7;
        urls.push_back(line.substr(at, line.find('"', at) - at));
    }
    return urls;
}

}  // namespace loom::testing
