// A headless run that is asked to stop (timeout, a cancelled CI job, Ctrl-C) ends at the
// next frame: the trace is whole and ends with its `end` event, the store is closed
// cleanly, and the exit status is 128 + the signal.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/store.h"
#include "engine/store/store_file.h"
#include "host/run_game.h"
#include "host/trace_reader.h"

using namespace loom;
using namespace loom::testing;

namespace {

class HeadlessSignal : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { dir_ = scratchDir("signal"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

}  // namespace

TEST_P(HeadlessSignal, EndsTheRunWithTheTraceClosedAndTheStoreWhole) {
    const int signal = GetParam();
    // A day of virtual time: far longer than the test waits.
    writeFile(dir_ + "/long.script", "until MainMenu\nwait 86400\n");
    std::string trace = dir_ + "/trace.jsonl";
    GameRun run = runGameThenSignal({"--headless", "--data-dir", dir_ + "/data", "--script", dir_ + "/long.script",
                                     "--trace", trace},
                                    signal, [&] {
                                        // Signalled once the menu is up: the launch values are stored.
                                        return readFile(trace).find("\"name\":\"MainMenu\"") != std::string::npos;
                                    });
    EXPECT_FALSE(run.killedBySignal) << run.err;
    EXPECT_EQ(run.status, 128 + signal) << run.err;

    std::string text = readFile(trace);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n') << "the last line was cut";
    std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    EXPECT_NE(last.find("\"ev\":\"end\""), std::string::npos) << last;
    EXPECT_NE(last.find("\"reason\":\"signal " + name + "\""), std::string::npos) << last;
    EXPECT_EQ(traceEvents(text, "end").size(), 1u);

    // The store opens without recovery and holds what the launch wrote.
    StoreRows rows;
    StoreFile file;
    ASSERT_EQ(file.open(dir_ + "/data/" + Store::kFileName, rows), StoreFile::Opened::Ok) << file.error();
    EXPECT_TRUE(rows.count("touchState"));
    EXPECT_TRUE(rows.count("isOnMain"));
    file.close();
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/data/" + std::string(Store::kFileName) + ".damaged-1"));
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, HeadlessSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// A loopback port that accepts connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
            return;
        }
        port_ = ntohs(at.sin_port);
    }
    ~SilentServer() {
        for (int fd : accepted_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    int port() const { return port_; }
    // Takes any connection waiting; true once one has come.
    bool connected() {
        pollfd p{listener_, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) break;
            accepted_.push_back(fd);
        }
        return !accepted_.empty();
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> accepted_;
};

TEST(HeadlessSignalDuringNetwork, EndsTheRunWithoutWaitingForAStalledServersTimeOut) {
    SilentServer server;
    ASSERT_NE(server.port(), 0);
    std::string dir = scratchDir("signal-net");
    writeFile(dir + "/long.script", "wait 86400\n");
    std::string trace = dir + "/trace.jsonl";
    // The frame that sent the splash's requests waits for them: the signal lands in that
    // wait, long before the half-minute time-out.
    GameRun run = runGameThenSignal({"--headless", "--data-dir", dir + "/data", "--script", dir + "/long.script",
                                     "--trace", trace, "--promo-url",
                                     "http://127.0.0.1:" + std::to_string(server.port()), "--net-timeout", "30"},
                                    SIGTERM, [&] { return server.connected(); });
    EXPECT_FALSE(run.killedBySignal) << run.err;
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    std::string text = readFile(trace);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.substr(text.rfind('\n', text.size() - 2) + 1).find("\"reason\":\"signal SIGTERM\""),
              std::string::npos);
    // Neither request was seen to its time-out: the run stopped while they were out.
    TraceReader reader(text);
    EXPECT_FALSE(reader.find("http", "tag", "Get Response").empty());
    for (const TraceEvent& e : reader.find("http", "tag", "Get Response")) {
        EXPECT_EQ(e.line.find("\"status\""), std::string::npos) << "a reply came before the run stopped: " << e.line;
    }
    std::filesystem::remove_all(dir);
}
