#pragma once
// Test support for the input and UI pieces: a clean dispatcher for each test, input
// sent the way a host sends it (queued, then one frame), recording listeners, the
// trace captured as lines, and textures made in code.

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/render/texture.h"
#include "support/engine_fixture.h"

namespace loom::testing {

class InputTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    EventDispatcher& dispatcher() { return EventDispatcher::instance(); }

    // Each queues one event and runs one frame, as the runner's script does.
    void down(Vec2 p, int id = 0) { send(TouchPhase::Down, p, id); }
    void move(Vec2 p, int id = 0) { send(TouchPhase::Move, p, id); }
    void up(Vec2 p, int id = 0) { send(TouchPhase::Up, p, id); }
    void cancel(Vec2 p, int id = 0) { send(TouchPhase::Cancel, p, id); }
    void tap(Vec2 p) {
        down(p);
        up(p);
    }
    void back();

    // Starts recording the trace; `traceOf("touch")` gives the lines of that event.
    void recordTrace();
    std::vector<std::string> traceOf(const std::string& ev) const;

    // What the recording listeners heard, in order ("top:began", "top:ended").
    std::vector<std::string> heard;

    // A touch listener that writes into `heard` and claims (and swallows) as told.
    TouchListener* recorder(const std::string& name, bool claims, bool swallows = true);
    // A plain node added under `parent`, with a recorder bound to it.
    Node* listeningNode(Node* parent, const std::string& name, bool claims, bool swallows = true);

private:
    void send(TouchPhase phase, Vec2 p, int id);
    std::vector<std::string> trace_;
};

// A w x h opaque white texture registered in the texture cache under `name`.
Texture* registerTexture(const std::string& name, int width, int height);

}  // namespace loom::testing
