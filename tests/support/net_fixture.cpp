/*
 * Steps the director until a network condition holds, bounded either by a frame count or by wall
 * time. The fixture runs a local test server, a scratch directory and a trace sink for each test,
 * and its tear-down returns the shared HTTP client's limits to their defaults.
 */
#include "support/net_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/core/trace.h"
#include "engine/net/http_client.h"
#include "engine/net/transfer_loop.h"

namespace loom::testing {

PumpStats pump(const std::function<bool()>& done, int maxFrames) {
    TransferLoop& loop = TransferLoop::instance();
    // The loop is shared, so its setting is remembered and put back after pumping.
    bool settled = loop.settlesEachFrame();
    loop.setSettleEachFrame(true);
    PumpStats stats;
    // The condition is tested before the frame limit, so it is checked once more after the last
    // frame: with maxFrames 3 and no success, done() runs 4 times. With 0 it is still checked
    // once.
    while (!(stats.reached = done()) && stats.frames < maxFrames) {
        Director::instance().stepFrame();
        ++stats.frames;
    }
    loop.setSettleEachFrame(settled);
    return stats;
}

PumpStats pumpInRealTime(const std::function<bool()>& done, double seconds) {
    using WallClock = std::chrono::steady_clock;
    PumpStats stats;
    auto deadline = WallClock::now() + std::chrono::duration<double>(seconds);
    while (!(stats.reached = done()) && WallClock::now() < deadline) {
        auto before = WallClock::now();
        Director::instance().stepFrame();
        std::chrono::duration<double> took = WallClock::now() - before;
        // Only stepFrame is timed; the nap and the condition are left out.
        stats.longestFrameSeconds = std::max(stats.longestFrameSeconds, took.count());
        ++stats.frames;
        // Frames are cheap; a short nap keeps the loop from spinning a core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return stats;
}

void NetTest::SetUp() {
    EngineTest::SetUp();
    ASSERT_TRUE(server_.start()) << "the Python test server did not start";
    std::string pattern = (std::filesystem::temp_directory_path() / "loom-net-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    Trace::setSink([this](const std::string& line) { trace.push_back(line); });
}

void NetTest::TearDown() {
    HttpClient& client = HttpClient::instance();
    // The client is shut down before its server stops and before the trace sink, which captures
    // this fixture, is removed.
    client.shutdown();
    client.setTotalTimeout(HttpClient::kDefaultTotalTimeoutSeconds);
    client.setMaxBodyBytes(HttpClient::kDefaultMaxBodyBytes);
    TransferLoop::instance().setRequestObserver(nullptr);
    Trace::setSink(nullptr);
    server_.stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    EngineTest::TearDown();
}

std::vector<std::string> NetTest::scratchFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // Directory iteration has no specified order, so sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace loom::testing
