#pragma once
// A run of the game for tests: the engine on the virtual clock, the recording audio,
// a store in a scratch directory, the asset pack, and a recording Java side that
// keeps every message the game sends. Touches go in as a host would send them.

#include <string>
#include <vector>

#include "engine/audio/recording_backend.h"
#include "engine/core/geometry.h"
#include "support/engine_fixture.h"

namespace loom::testing {

struct HostMessage {
    std::string name;
    std::string params;  // compact JSON, "null" when absent
};

class GameTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    RecordingBackend& audio() { return *audio_; }
    // Messages the game sent to the Java host, in order.
    const std::vector<HostMessage>& sent() const { return sent_; }
    std::vector<std::string> sentNames() const;
    void clearSent() { sent_.clear(); }
    // The Java host calls the native entry with a whole message text.
    void fromHost(const std::string& method, const std::string& paramsJson = "");

    // One touch event, delivered in the next frame (as the hosts do).
    void touch(int phase, Vec2 at);  // 0 down, 1 move, 2 up, 3 cancel
    void tap(Vec2 at);
    void back();

    // Links the game handed to the platform, in order.
    const std::vector<std::string>& openedLinks() const { return links_; }

    // The scene's first child (a game screen is a layer alone in its scene).
    Node* runningLayer() const;
    const std::string& scratchDir() const { return dir_; }
    // Runs a scene as the first scene of the run.
    void runFirst(Scene* scene);

    TraceCapture trace;

private:
    RecordingBackend* audio_ = nullptr;
    std::vector<HostMessage> sent_;
    std::vector<std::string> links_;
    std::string dir_;
};

}  // namespace loom::testing
