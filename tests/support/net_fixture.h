#pragma once
// Network tests: a real HTTP server on 127.0.0.1 for each test, a scratch directory for
// downloads, the trace captured, and frames pumped against a wall-clock bound (the
// network is real, so virtual time alone cannot bring a reply).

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
    double longestFrameSeconds = 0.0;  // wall time of the slowest stepFrame
};

// Steps frames until `done` holds or `seconds` of wall time have passed.
PumpStats pump(const std::function<bool()>& done, double seconds);
inline bool pumpUntil(const std::function<bool()>& done, double seconds) { return pump(done, seconds).reached; }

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
