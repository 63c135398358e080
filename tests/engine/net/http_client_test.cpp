/*
 * Sends requests through HttpClient to the fixture's server and checks the replies. get() returns
 * an id at once and the completion runs in a later frame, so each test has to pump or step frames
 * to see it. The client is one shared instance, so limits set here are set for whatever else uses
 * it. Failures such as a bad address, a refused connection or a time-out arrive through the same
 * callback as successes, with ok false and a reason in error.
 */
#include <chrono>
#include <optional>

#include "engine/core/trace.h"
#include "engine/net/http_client.h"
#include "support/net_fixture.h"

using namespace loom;
using loom::testing::pump;
using loom::testing::pumpUntil;

namespace {

class HttpClientTest : public loom::testing::NetTest {
protected:
    HttpClient& client = HttpClient::instance();

    // Sends a GET and pumps frames until its reply arrives.
    std::optional<HttpResponse> fetch(const std::string& address, long connect = 4) {
        std::optional<HttpResponse> reply;
        client.get(address, "test", connect, [&](const HttpResponse& r) { reply = r; });
        pumpUntil([&] { return reply.has_value(); });
        // Empty if pumping gave up before the reply came, which is a different outcome from a
        // reply with ok false.
        return reply;
    }
};

TEST_F(HttpClientTest, ASuccessfulReplyCarriesItsBodyStatusAndRequest) {
    std::optional<HttpResponse> reply;
    int id = client.get(url("/ok"), "Get Response", 4, [&](const HttpResponse& r) { reply = r; });
    EXPECT_TRUE(client.isPending(id));
    ASSERT_TRUE(pumpUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->id, id);
    EXPECT_EQ(reply->url, url("/ok"));
    EXPECT_EQ(reply->tag, "Get Response");
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "hello atelier");
    EXPECT_EQ(reply->error, "");
    EXPECT_FALSE(client.isPending(id));
}

TEST_F(HttpClientTest, OkMeansTheTransportSucceededWithA2xxStatus) {
    struct Case {
        const char* path;
        bool ok;
        long status;
    };
    const Case cases[] = {
        {"/status/404", false, 404},
        {"/status/500", false, 500},
        {"/status/204", true, 204},
        {"/redirect/2", true, 200},     // a short chain is followed
        {"/redirect/6", false, 302},    // a long one is not
        {"/truncated", false, 200},     // the status came, the body did not
    };
    for (const Case& c : cases) {
        std::optional<HttpResponse> reply = fetch(url(c.path));
        ASSERT_TRUE(reply) << c.path;
        EXPECT_EQ(reply->ok, c.ok) << c.path;
        EXPECT_EQ(reply->status, c.status) << c.path;
        // error is filled exactly when ok is false, also for a complete reply with a 404 or 500.
        // The truncated row shows why status alone is not enough: it is 200 although the body
        // never came whole.
        EXPECT_EQ(reply->error.empty(), c.ok) << c.path << ": " << reply->error;
    }
    EXPECT_EQ(fetch(url("/status/404"))->body, "status 404");
}

TEST_F(HttpClientTest, TheSchemeIsMatchedInAnyCase) {
    std::string address = url("/ok");
    address.replace(0, 4, "HtTP");
    std::optional<HttpResponse> reply = fetch(address);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok) << reply->error;
}

TEST_F(HttpClientTest, ARedirectToANonHttpAddressIsNotFollowed) {
    std::optional<HttpResponse> reply = fetch(url("/redirect-to?url=file:///etc/passwd"));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_NE(reply->error, "");
    // A local password file would hold a root: entry, so its absence shows that no file content
    // came through as a body.
    EXPECT_EQ(reply->body.find("root:"), std::string::npos);
}

// Even an address that is refused at once is reported from a frame, so a caller can store the
// returned id before its completion runs.
TEST_F(HttpClientTest, ANonHttpAddressFailsInTheNextFrameNeverInsideGet) {
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "garbage"}) {
        int calls = 0;
        HttpResponse last;
        int id = client.get(address, "bad", 4, [&](const HttpResponse& r) {
            ++calls;
            last = r;
        });
        EXPECT_EQ(calls, 0) << address;
        Director::instance().stepFrame();
        ASSERT_EQ(calls, 1) << address;
        EXPECT_EQ(last.id, id);
        EXPECT_FALSE(last.ok);
        EXPECT_EQ(last.status, 0);
        EXPECT_NE(last.error, "");
        Director::instance().stepFrame();
        EXPECT_EQ(calls, 1) << address;
    }
}

TEST_F(HttpClientTest, ARefusedConnectionFailsQuickly) {
    loom::testing::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    std::string address = refusing.url("/ok");
    // Well inside the 4 s connect time-out: a refusal is not waited out.
    std::optional<HttpResponse> reply = fetch(address, 4);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->status, 0);
    EXPECT_NE(reply->error, "");
}

TEST_F(HttpClientTest, RepliesThatFinishInOneFrameArriveInTheOrderTheyWereSent) {
    // The slow one finishes last on the wire; an early failure is known at once.
    std::vector<std::string> order;
    auto note = [&](const HttpResponse& r) { order.push_back(r.tag); };
    client.get(url("/slow/300"), "slow", 4, note);
    client.get(url("/ok"), "quick", 4, note);
    client.get("ftp://127.0.0.1/x", "refused", 4, note);
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 3; }, 1));
    // The order of the get() calls, which is the reverse of the order in which the three outcomes
    // become known.
    EXPECT_EQ(order, (std::vector<std::string>{"slow", "quick", "refused"}));
}

TEST_F(HttpClientTest, AServerThatNeverAnswersFailsAtTheTotalTimeOutWithoutStallingFrames) {
    client.setTotalTimeout(1.5);
    std::optional<HttpResponse> reply;
    auto began = std::chrono::steady_clock::now();
    client.get(url("/hang"), "test", 1, [&](const HttpResponse& r) { reply = r; });
    loom::testing::PumpStats stats = loom::testing::pumpInRealTime([&] { return reply.has_value(); }, 5.0);
    // Measured on a steady clock. The 1.4 s floor is above the 1 s connect limit and just under
    // the 1.5 s total, so it tells which of the two ended the request.
    std::chrono::duration<double> waited = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(stats.reached);
    // It connected, so the 1 s connect time-out never fires; the 1.5 s total one does.
    EXPECT_GE(waited.count(), 1.4);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->status, 0);
    EXPECT_NE(reply->error.find("timed out"), std::string::npos) << reply->error;
    // Waiting must not block the loop: no frame may take a quarter second, and more than 100
    // frames in about 1.5 s means an average of about 15 ms or less.
    EXPECT_LT(stats.longestFrameSeconds, 0.25);
    EXPECT_GT(stats.frames, 100);
}

TEST_F(HttpClientTest, AReplyOverTheSizeLimitFailsWithoutBeingBufferedWhole) {
    // The limit itself is allowed: 4096 bytes pass and 4097 fail. The endless reply declares no
    // length, so the client has to count bytes as they arrive.
    client.setMaxBodyBytes(4096);
    std::optional<HttpResponse> exact = fetch(url("/bytes/4096"));
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->ok);
    EXPECT_EQ(exact->body.size(), 4096u);
    // Declared too long, and streamed without a length (the server would send 256 MiB).
    for (const char* path : {"/bytes/4097", "/endless"}) {
        std::optional<HttpResponse> reply = fetch(url(path));
        ASSERT_TRUE(reply) << path;
        EXPECT_FALSE(reply->ok) << path;
        EXPECT_NE(reply->error.find("larger than 4096"), std::string::npos) << path << ": " << reply->error;
        EXPECT_LE(reply->body.size(), 4096u) << path;
    }
}

TEST_F(HttpClientTest, ShutdownAbandonsEveryPendingRequest) {
    // Covers three states at shutdown: a request that would soon succeed, one that would go on
    // waiting, and an early failure due in the next frame.
    int abandoned = 0;
    client.get(url("/ok"), "early", 4, [&](const HttpResponse&) { ++abandoned; });
    client.get(url("/hang"), "early", 4, [&](const HttpResponse&) { ++abandoned; });
    client.get("file:///etc/passwd", "early", 4, [&](const HttpResponse&) { ++abandoned; });
    client.shutdown();
    EXPECT_EQ(client.pendingCount(), 0u);
    // The client still works afterwards; by the time this reply is in, the others would be.
    std::optional<HttpResponse> later = fetch(url("/ok"));
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->ok);
    pump([] { return false; }, 3);
    EXPECT_EQ(abandoned, 0);
}

TEST_F(HttpClientTest, CancelDropsOnlyThatRequest) {
    int cancelledCalls = 0;
    std::optional<HttpResponse> kept;
    int dropped = client.get(url("/ok"), "a", 4, [&](const HttpResponse&) { ++cancelledCalls; });
    client.get(url("/ok"), "b", 4, [&](const HttpResponse& r) { kept = r; });
    EXPECT_TRUE(client.cancel(dropped));
    // The id is no longer pending after the first cancel, so the second finds nothing and returns
    // false. The same holds for a request that has completed.
    EXPECT_FALSE(client.cancel(dropped));
    ASSERT_TRUE(pumpUntil([&] { return kept.has_value(); }));
    pump([] { return false; }, 3);
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_FALSE(client.cancel(kept->id));
}

TEST_F(HttpClientTest, ACompletionMayCancelOrShutDownWhatIsDueInTheSameFrame) {
    // Two early failures are delivered in one frame; the first one's handler drops the second.
    for (bool viaShutdown : {false, true}) {
        int second = 0;
        int laterCalls = 0;
        // second is captured by reference because its id exists only after the next get(). That
        // works because this completion runs in a later frame, and before the second one since
        // delivery follows sending order.
        client.get("ftp://x", "a", 4, [&](const HttpResponse&) {
            if (viaShutdown) client.shutdown(); else client.cancel(second);
        });
        second = client.get("ftp://y", "b", 4, [&](const HttpResponse&) { ++laterCalls; });
        Director::instance().stepFrame();
        Director::instance().stepFrame();
        EXPECT_EQ(laterCalls, 0) << (viaShutdown ? "shutdown" : "cancel");
    }
}

TEST_F(HttpClientTest, RequestsAndRepliesAreTraced) {
    fetch(url("/status/404"));
    int cancelled = client.get(url("/hang"), "gone", 4, [](const HttpResponse&) {});
    client.cancel(cancelled);
    Director::instance().stepFrame();
    std::string u = Trace::quote(url("/status/404"));
    std::string hang = Trace::quote(url("/hang"));
    ASSERT_EQ(trace.size(), 3u);
    // The closing brace right after the tag shows that a request line has no status member.
    EXPECT_NE(trace[0].find("\"ev\":\"http\",\"url\":" + u + ",\"tag\":\"test\"}"), std::string::npos) << trace[0];
    EXPECT_NE(trace[1].find("\"ev\":\"http\",\"url\":" + u + ",\"tag\":\"test\",\"status\":404}"), std::string::npos)
        << trace[1];
    // A cancelled request was sent, but no reply is ever traced for it.
    EXPECT_NE(trace[2].find("\"url\":" + hang + ",\"tag\":\"gone\"}"), std::string::npos) << trace[2];
}

}  // namespace
