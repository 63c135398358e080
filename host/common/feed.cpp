/*
 * Passes host input on to the engine without acting on it at once. Touches and the back key go to
 * the event dispatcher's queue and captures to ScreenCapture, while Java calls wait in a queue
 * here that an input-phase hook empties into the host bridge.
 */
#include "host/common/feed.h"

#include <vector>

#include "engine/bridge/host_bridge.h"
#include "engine/core/director.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/screen_capture.h"

namespace loom::host {

namespace {

struct HostCall {
    std::string method;
    std::string params;
};

// Calls from the Java side wait for the next frame's input phase, like touches.
class HostCalls {
public:
    static HostCalls& instance() {
        static HostCalls* calls = new HostCalls();
        return *calls;
    }
    void push(HostCall call) {
        // The hook is added with the first call; 0 means there is none yet.
        if (hook_ == 0) hook_ = Director::instance().addHook(FramePhase::Input, [this] { deliver(); });
        queue_.push_back(std::move(call));
    }

private:
    void deliver() {
        std::vector<HostCall> now;
        // Swapped out first, so a call pushed during delivery waits in the emptied queue and
        // cannot disturb the loop.
        now.swap(queue_);
        for (const HostCall& c : now) HostBridge::instance().receiveFromHost(c.method, c.params);
    }
    std::vector<HostCall> queue_;
    int hook_ = 0;
};

TouchPhase phaseOf(TouchKind kind) {
    switch (kind) {
        case TouchKind::Down: return TouchPhase::Down;
        case TouchKind::Move: return TouchPhase::Move;
        case TouchKind::Up: return TouchPhase::Up;
        case TouchKind::Cancel: return TouchPhase::Cancel;
    }
    // Reached only by a value outside the four kinds.
    return TouchPhase::Cancel;
}

}  // namespace

void feedTouch(TouchKind kind, Vec2 designPoint) { EventDispatcher::instance().queueTouch(phaseOf(kind), designPoint); }

void feedBack() { EventDispatcher::instance().queueKey(Key::Back); }

void feedHostMessage(const std::string& method, const std::string& paramsJson) {
    HostCalls::instance().push({method, paramsJson});
}

void requestCapture(const std::string& path) {
    std::string name = path;
    // out/a.png gives the name a.png; a path without a slash is used whole.
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    ScreenCapture::instance().captureToPath(path, [](bool, const std::string&) {}, name);
}

}  // namespace loom::host
