#pragma once
// The event dispatcher: hands touches, keys and tilt to the listeners of the running
// scene.
//
// Order (touch-down and keys): fixed priorities below 0, lowest first; then the
// listeners bound to nodes, top-most node first (the reverse of the draw order:
// higher global z-order first, then the scene graph's order, where children with a
// local z below 0 lie behind their parent and the rest in front, later additions in
// front of earlier ones); then fixed priorities 0 and above, lowest first. Equal
// places (one node, or one fixed priority) keep the order of registration.
//
// A listener bound to a node (or a fixed one given an owner) hears nothing while its
// node is not part of the running scene or is paused, and goes when the node is
// destroyed. Removing listeners during a dispatch takes effect at once: a removed
// listener not yet called is not called. A listener added during a dispatch waits for
// the next event.
//
// Hosts queue their input; it is delivered in the frame's input phase. While a scene
// transition runs no touch or key reaches anyone: the event is dropped, and so are
// the later moves and end of a touch whose down was dropped. Every delivered or
// dropped touch and key is written to the trace after it has been handled.

#include <cstddef>
#include <map>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/event_listener.h"
#include "engine/input/input_event.h"

namespace loom {

class EventDispatcher {
public:
    static EventDispatcher& instance();

    // Scene-graph priority: the listener fires where `node` is drawn.
    void addListener(EventListener* listener, Node* node);
    // Fixed priority (see the order above); with an owner it hears only while the
    // owner is part of the running scene and goes when the owner is destroyed.
    void addFixedListener(EventListener* listener, int priority, Node* owner = nullptr);
    void removeListener(EventListener* listener);
    // Removes the listeners bound to or owned by `node` (not its descendants').
    void removeListenersOf(const Node* node);
    // Removes every listener the game registered; internal ones stay. Menus' own
    // listeners are the game's: they go too (their screen is leaving).
    void removeAllListeners();
    // Drops everything, internal listeners, queued input and touches in progress
    // included (tests, the end of a run).
    void reset();

    // Registered listeners whose node (if any) is still alive.
    size_t listenerCount() const;
    size_t listenerCount(ListenerKind kind) const;

    // --- input from the hosts ---------------------------------------------------
    void queueTouch(TouchPhase phase, Vec2 designPoint, int id = 0);
    void queueKey(Key key);
    // Delivers what was queued (the director's input phase calls it every frame);
    // input queued meanwhile waits for the next call.
    void deliverQueued();
    size_t queuedCount() const { return queue_.size(); }
    // Touches down and not yet ended (dropped ones included).
    size_t activeTouchCount() const { return touches_.size(); }

    // Tilt reaches the acceleration listeners at once, only while the accelerometer is on.
    void setAccelerometerEnabled(bool on) { accelerometer_ = on; }
    bool accelerometerEnabled() const { return accelerometer_; }
    void dispatchAcceleration(double x, double y, double z);

private:
    EventDispatcher();

    struct Queued {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Down;
        Vec2 point;
        int id = 0;
        Key key = Key::Back;
    };
    struct Claim {
        Ref<TouchListener> listener;
        unsigned long long serial = 0;
        bool valid() const;
    };
    struct ActiveTouch {
        Touch touch;
        std::vector<Claim> claims;
        bool dropped = false;
    };

    void add(EventListener* listener, Node* node, bool fixed, int priority);
    void sweepDead();
    bool reachable(const EventListener& listener) const;
    std::vector<Ref<EventListener>> ordered(ListenerKind kind) const;

    void deliver(const Queued& input);
    void deliverTouch(TouchPhase phase, Vec2 point, int id);
    void beginTouch(Vec2 point, int id);
    void followTouch(TouchPhase phase, Vec2 point, int id);
    std::vector<Claim> offerDown(const Touch& touch, bool& claimed);
    void deliverKey(Key key);

    std::vector<Ref<EventListener>> listeners_;
    std::vector<Queued> queue_;
    std::map<int, ActiveTouch> touches_;
    unsigned long long serial_ = 0;
    bool accelerometer_ = false;
};

}  // namespace loom
