#pragma once
// Listeners the dispatcher calls: one-by-one touch, keys, acceleration.
//
// Make one with make<TouchListener>(), set its handlers and hand it to
// EventDispatcher::addListener (bound to a node) or addFixedListener; the
// dispatcher keeps it alive while it is registered.

#include <functional>

#include "engine/core/object.h"
#include "engine/input/input_event.h"

namespace loom {

enum class ListenerKind { Touch, Key, Acceleration };

class EventListener : public Object {
public:
    ListenerKind kind() const { return kind_; }

    // A disabled listener stays registered and gets nothing.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // Internal listeners (the engine's and the hosts' own) survive removeAllListeners.
    void setInternal(bool on) { internal_ = on; }
    bool isInternal() const { return internal_; }

    bool isRegistered() const { return registered_; }
    // The node it is bound to (or the owner of a fixed listener); null when none or gone.
    Node* node() const { return node_.get(); }
    bool hasFixedPriority() const { return fixed_; }
    int fixedPriority() const { return priority_; }

protected:
    explicit EventListener(ListenerKind kind) : kind_(kind) {}

private:
    friend class EventDispatcher;

    ListenerKind kind_;
    bool enabled_ = true;
    bool internal_ = false;
    bool registered_ = false;
    bool fixed_ = false;
    int priority_ = 0;
    // Bound to a node or owned by one: it then hears only while that node is part of
    // the running scene, and goes when the node is destroyed.
    bool bound_ = false;
    Weak<Node> node_;
    // Changes at every registration, so a claim made before a removal is never
    // honoured by a later registration of the same listener.
    unsigned long long serial_ = 0;
};

// One-by-one touches: each touch-down is offered to the listeners in order; one that
// returns true from onBegan claims the touch and gets its moves and its end (or its
// cancel). A claiming listener that swallows keeps the touch from those below it.
class TouchListener : public EventListener {
public:
    TouchListener() : EventListener(ListenerKind::Touch) {}

    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;

    void setSwallowTouches(bool on) { swallow_ = on; }
    bool swallowsTouches() const { return swallow_; }

private:
    bool swallow_ = false;
};

// Keys reach every listener that can hear them, in order; none can stop the rest.
class KeyListener : public EventListener {
public:
    KeyListener() : EventListener(ListenerKind::Key) {}

    // The key was pressed (once per press).
    std::function<void(Key)> onKey;
};

class AccelerationListener : public EventListener {
public:
    AccelerationListener() : EventListener(ListenerKind::Acceleration) {}

    std::function<void(const Acceleration&)> onAcceleration;
};

}  // namespace loom
