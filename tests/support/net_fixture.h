#pragma once
// Network tests: a real HTTP server on 127.0.0.1 for each test, a scratch directory for
// downloads, the trace captured, and frames pumped by the engine's completions: each
// pumped frame first waits for every transfer that is out, as a headless run does.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/engine_fixture.h"
#include "support/net_http_server.h"

namespace loom::testing {

struct PumpStats {
    bool reached = false;
    int frames = 0;
    double longestFrameSeconds = 0.0;  // wall time of the slowest stepFrame (real-time pumping)
};

// More than any exchange of the tests needs: a reply comes in the frame after its
// request, a redirect chain or a batch of downloads in a few more.
constexpr int kPumpFrames = 120;

// Steps frames until `done` holds, at most `maxFrames`. Before each frame delivers its
// completions the engine waits, in real time, until every transfer that is out has
// finished (reply, error or its own time-out), so what a test waits for arrives within
// a frame or two of its cause, however loaded the machine, and a false `done` costs no
// more than the time-outs of what is out.
PumpStats pump(const std::function<bool()>& done, int maxFrames = kPumpFrames);
inline bool pumpUntil(const std::function<bool()>& done, int maxFrames = kPumpFrames) {
    return pump(done, maxFrames).reached;
}

// The window's way: frames as fast as they come, the network in real time, until `done`
// holds or `seconds` of wall time have passed. Only for what is about real time itself
// (a stalled server must not stall a frame).
PumpStats pumpInRealTime(const std::function<bool()>& done, double seconds);

class NetTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string url(std::string_view path) const { return server_.url(path); }
    // A path in this test's scratch directory.
    std::string scratch(std::string_view name) const { return dir_ + "/" + std::string(name); }
    // Names in the scratch directory, sorted.
    std::vector<std::string> scratchFiles() const;

    // Trace lines written since the test began.
    std::vector<std::string> trace;

private:
    NetHttpServer server_;
    std::string dir_;
};

}  // namespace loom::testing
