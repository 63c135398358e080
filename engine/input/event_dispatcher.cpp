/*
 * Keeps one list of listeners and carries queued touches and keys to them once per frame. Each
 * delivery asks ordered() for a sorted snapshot of the listeners that can hear, then tests each
 * again just before its call, since an earlier handler may have changed things. A touch-down
 * records its claimants under the finger's id, and later moves and the end go to those claimants
 * alone. Handlers may add, remove or replace listeners while they run, so the code works on copies
 * and settles its own state before calling out.
 */
#include "engine/input/event_dispatcher.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"

namespace loom {

namespace {

// Numbers the wanted nodes of a tree in draw order (visibility aside: a hidden node
// keeps its place, as its listener still hears).
class DrawOrder {
public:
    explicit DrawOrder(std::unordered_set<const Node*> wanted) : wanted_(std::move(wanted)) {}

    // An in-order walk: children behind the node, the node itself, then the rest. It needs
    // children() to hold the negative local z-orders first, since the first loop stops at the
    // first one that is not. A parent whose children have z -1, 0 and 2 gets place 1, and the
    // children get 0, 2 and 3.
    void number(const Node* node) {
        const auto& kids = node->children();
        size_t i = 0;
        for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) number(kids[i]);
        if (wanted_.count(node)) index_[node] = next_;
        // Counts unwanted nodes too; gaps in the numbers do no harm, as they are only compared.
        ++next_;
        for (; i < kids.size(); ++i) number(kids[i]);
    }
    size_t of(const Node* node) const {
        auto it = index_.find(node);
        return it == index_.end() ? 0 : it->second;
    }

private:
    std::unordered_set<const Node*> wanted_;
    std::unordered_map<const Node*, size_t> index_;
    size_t next_ = 0;
};

// Sort key: band (fixed below 0, scene graph, fixed 0 and above), then the place
// within the band, then registration.
struct OrderKey {
    // Fixed listeners leave globalZ and drawIndex at 0, so two with the same priority fall through
    // to serial.
    int band = 0;
    int priority = 0;
    float globalZ = 0.0f;
    size_t drawIndex = 0;
    unsigned long long serial = 0;

    bool operator<(const OrderKey& o) const {
        // Higher global z and later draw index come first in the scene-graph band.
        return std::tie(band, priority, o.globalZ, o.drawIndex, serial) <
               std::tie(o.band, o.priority, globalZ, drawIndex, o.serial);
    }
};

// A null claimed leaves that field out of the trace; only a touch-down passes one.
void traceTouch(TouchPhase phase, Vec2 point, const bool* claimed, bool dropped) {
    if (!Trace::enabled()) return;
    auto ev = Trace::event("touch");
    ev.str("phase", touchPhaseName(phase)).num("x", point.x).num("y", point.y);
    if (claimed) ev.boolean("claimed", *claimed);
    if (dropped) ev.boolean("dropped", true);
    ev.emit();
}

void traceKey(Key key, bool dropped) {
    if (!Trace::enabled()) return;
    auto ev = Trace::event("key");
    ev.str("key", keyName(key));
    if (dropped) ev.boolean("dropped", true);
    ev.emit();
}

bool inputBlocked() { return Director::instance().inTransition(); }

}  // namespace

const char* keyName(Key key) {
    switch (key) {
        case Key::Back: return "back";
        case Key::Menu: return "menu";
    }
    return "unknown";
}

const char* touchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Down: return "down";
        case TouchPhase::Move: return "move";
        case TouchPhase::Up: return "up";
        case TouchPhase::Cancel: return "cancel";
    }
    return "unknown";
}

// --- registration ----------------------------------------------------------------

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher* d = new EventDispatcher();  // outlives every node
    return *d;
}

EventDispatcher::EventDispatcher() {
    // The captured this stays valid because the one instance is never destroyed.
    Director::instance().addHook(FramePhase::Input, [this] { deliverQueued(); });
}

void EventDispatcher::add(EventListener* listener, Node* node, bool fixed, int priority) {
    if (!listener) return;
    if (listener->registered_) {
        log::warning("event listener registered twice; the second registration is ignored");
        return;
    }
    sweepDead();
    listener->registered_ = true;
    listener->fixed_ = fixed;
    listener->priority_ = priority;
    // Kept apart from the weak reference so that a listener that never had a node can be told from
    // one whose node has died.
    listener->bound_ = node != nullptr;
    listener->node_ = Weak<Node>(node);
    // A fresh number places the listener after its equals and voids any claim from an earlier
    // registration.
    listener->serial_ = ++serial_;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addListener(EventListener* listener, Node* node) {
    if (!node) {
        log::warning("event listener bound to no node; ignored");
        return;
    }
    add(listener, node, false, 0);
}

void EventDispatcher::addFixedListener(EventListener* listener, int priority, Node* owner) {
    add(listener, owner, true, priority);
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    // Cleared before the list changes, because a dispatch in progress tests this flag on its own
    // copy and so skips the listener.
    listener->registered_ = false;
    // Held until the list is settled: the listener's end may end a menu, which removes
    // its own listener. Dispatches in progress hold their own copies of the list.
    Ref<EventListener> hold(listener);
    std::erase_if(listeners_, [listener](const Ref<EventListener>& l) { return l.get() == listener; });
}

void EventDispatcher::removeListenersOf(const Node* node) {
    if (!node) return;
    // Gathered first, as removeListener erases from the list being walked.
    std::vector<Ref<EventListener>> doomed;
    for (const auto& l : listeners_) {
        if (l->bound_ && l->node_.get() == node) doomed.push_back(l);
    }
    for (const auto& l : doomed) removeListener(l.get());
}

void EventDispatcher::removeAllListeners() {
    std::vector<Ref<EventListener>> doomed;
    for (const auto& l : listeners_) {
        if (!l->internal_) doomed.push_back(l);
    }
    for (const auto& l : doomed) removeListener(l.get());
}

void EventDispatcher::reset() {
    std::vector<Ref<EventListener>> all;
    all.swap(listeners_);
    // The flags are cleared while the swapped-out list still holds every listener, so a
    // removeListener call made as they are released returns at once. serial_ is not reset, so old
    // claims cannot match a new registration.
    for (const auto& l : all) l->registered_ = false;
    queue_.clear();
    touches_.clear();
    accelerometer_ = false;
}

void EventDispatcher::sweepDead() {
    // Released after the list is settled (see removeListener).
    std::vector<Ref<EventListener>> dead;
    for (const auto& l : listeners_) {
        // Marks first, so that the erase below can go by the flag alone.
        if (l->bound_ && l->node_.expired()) l->registered_ = false;
        if (!l->registered_) dead.push_back(l);
    }
    std::erase_if(listeners_, [](const Ref<EventListener>& l) { return !l->registered_; });
}

// Leaves out listeners whose node has died but which no sweep has removed yet.
size_t EventDispatcher::listenerCount() const {
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(), [](const Ref<EventListener>& l) {
        return l->registered_ && !(l->bound_ && l->node_.expired());
    }));
}

size_t EventDispatcher::listenerCount(ListenerKind kind) const {
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(), [kind](const Ref<EventListener>& l) {
        return l->kind_ == kind && l->registered_ && !(l->bound_ && l->node_.expired());
    }));
}

// --- order ---------------------------------------------------------------------------

bool EventDispatcher::reachable(const EventListener& l) const {
    // Asked both when the snapshot is built and again before each call, so it must reflect the
    // present state and not that of the start of the dispatch.
    if (!l.registered_ || !l.enabled_) return false;
    // With no node there is nothing to pause or leave the scene, so such a listener hears even
    // when no scene runs.
    if (!l.bound_) return true;
    Node* node = l.node_.get();
    if (!node || !node->isRunning() || node->actionsPaused()) return false;
    Scene* running = Director::instance().runningScene();
    return running && node->scene() == running;
}

std::vector<Ref<EventListener>> EventDispatcher::ordered(ListenerKind kind) const {
    std::vector<EventListener*> picked;
    std::unordered_set<const Node*> nodes;
    for (const auto& l : listeners_) {
        if (l->kind_ != kind || !reachable(*l)) continue;
        picked.push_back(l.get());
        // Only scene-graph listeners need a draw place; a fixed one with an owner is sorted by its
        // priority alone.
        if (!l->fixed_) nodes.insert(l->node_.get());
    }
    DrawOrder draw(std::move(nodes));
    // The tree is walked only when some listener was picked.
    if (Scene* running = Director::instance().runningScene(); running && !picked.empty()) draw.number(running);

    std::vector<std::pair<OrderKey, EventListener*>> keyed;
    for (EventListener* l : picked) {
        OrderKey k{0, 0, 0.0f, 0, l->serial_};
        if (l->fixed_) {
            // Priority -5 lands in band 0, before the scene graph; 0 and 3 land in band 2, after
            // it.
            k.band = l->priority_ < 0 ? 0 : 2;
            k.priority = l->priority_;
        } else {
            k.band = 1;
            k.globalZ = l->node_.get()->globalZOrder();
            k.drawIndex = draw.of(l->node_.get());
        }
        keyed.emplace_back(k, l);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Ref<EventListener>> out;
    out.reserve(keyed.size());
    // The references keep each listener alive through the dispatch, even if a handler removes it
    // from the list.
    for (auto& [key, l] : keyed) out.emplace_back(l);
    return out;
}

// --- delivery ---------------------------------------------------------------------------

void EventDispatcher::queueTouch(TouchPhase phase, Vec2 designPoint, int id) {
    // The key is a filler that deliver() does not read when isKey is false.
    queue_.push_back({false, phase, designPoint, id, Key::Back});
}

void EventDispatcher::queueKey(Key key) { queue_.push_back({true, TouchPhase::Down, {}, 0, key}); }

void EventDispatcher::deliverQueued() {
    sweepDead();
    if (queue_.empty()) return;
    std::vector<Queued> now;
    // Swapped out so that handlers can queue more input without disturbing this loop; what they
    // add waits for the next call.
    now.swap(queue_);
    for (const Queued& q : now) deliver(q);
}

void EventDispatcher::deliver(const Queued& input) {
    if (input.isKey) {
        deliverKey(input.key);
    } else {
        deliverTouch(input.phase, input.point, input.id);
    }
}

void EventDispatcher::deliverTouch(TouchPhase phase, Vec2 point, int id) {
    if (phase == TouchPhase::Down) {
        beginTouch(point, id);
    } else {
        followTouch(phase, point, id);
    }
}

// A listener removed and registered again during a touch has a new serial, so it does not receive
// the rest of a touch it claimed before.
bool EventDispatcher::Claim::valid() const { return listener->isRegistered() && listener->serial_ == serial; }

void EventDispatcher::beginTouch(Vec2 point, int id) {
    // A second down for a finger already down: the first touch is over.
    if (auto it = touches_.find(id); it != touches_.end()) followTouch(TouchPhase::Cancel, it->second.touch.location, id);
    ActiveTouch active;
    active.touch = Touch{id, point, point, point};
    bool claimed = false;
    if (inputBlocked()) {
        // Still recorded below, so that the finger's later events are known to belong to a dropped
        // touch, even once the transition is over.
        active.dropped = true;
    } else {
        active.claims = offerDown(active.touch, claimed);
    }
    touches_[id] = std::move(active);
    traceTouch(TouchPhase::Down, point, &claimed, touches_[id].dropped);
}

std::vector<EventDispatcher::Claim> EventDispatcher::offerDown(const Touch& touch, bool& claimed) {
    std::vector<Claim> claims;
    for (const auto& l : ordered(ListenerKind::Touch)) {
        auto* listener = static_cast<TouchListener*>(l.get());
        // Checked again here: an earlier handler may have removed or disabled it.
        if (!reachable(*listener) || !listener->onBegan) continue;
        // Serial and handler are taken before the call. If onBegan registers its own listener
        // anew, the claim keeps the old serial and is void; if it replaces onBegan, the copy being
        // run survives.
        unsigned long long serial = listener->serial_;
        auto began = listener->onBegan;
        if (!began(touch)) continue;
        claimed = true;
        claims.push_back({Ref<TouchListener>(listener), serial});
        // Reached only after a claim: a swallowing listener that returns false lets the touch go
        // on to those below.
        if (listener->swallowsTouches()) break;
    }
    return claims;
}

void EventDispatcher::followTouch(TouchPhase phase, Vec2 point, int id) {
    bool ends = phase != TouchPhase::Move;
    auto it = touches_.find(id);
    // No down seen (or it was dropped), or a transition runs: this event reaches no one.
    if (it == touches_.end() || it->second.dropped || inputBlocked()) {
        // An end frees the finger's id even when nobody hears it, so the next down starts afresh.
        if (it != touches_.end() && ends) touches_.erase(it);
        traceTouch(phase, point, nullptr, true);
        return;
    }
    // Shifted before the new point is stored: after a down at (10, 10), a move to (15, 10) has
    // previous (10, 10) and delta (5, 0).
    it->second.touch.previous = it->second.touch.location;
    it->second.touch.location = point;
    Touch touch = it->second.touch;
    // Touch and claims are copied and an ended entry is erased before any handler runs, so a
    // handler that calls reset() does not pull them away.
    std::vector<Claim> claims = it->second.claims;
    if (ends) touches_.erase(it);
    for (const Claim& c : claims) {
        TouchListener* l = c.listener.get();
        // The claim may be void, or the listener may be disabled, paused or out of the running
        // scene; it then misses this event but keeps its claim for later ones if it can hear
        // again.
        if (!c.valid() || !reachable(*l)) continue;
        // A copy: the handler may replace itself.
        auto fn = phase == TouchPhase::Move ? l->onMoved : phase == TouchPhase::Up ? l->onEnded : l->onCancelled;
        if (fn) fn(touch);
    }
    traceTouch(phase, point, nullptr, false);
}

void EventDispatcher::deliverKey(Key key) {
    bool dropped = inputBlocked();
    if (!dropped) {
        for (const auto& l : ordered(ListenerKind::Key)) {
            auto* listener = static_cast<KeyListener*>(l.get());
            auto fn = listener->onKey;
            // Tested after the snapshot was taken, so an earlier handler can still silence this
            // one.
            if (reachable(*listener) && fn) fn(key);
        }
    }
    traceKey(key, dropped);
}

void EventDispatcher::dispatchAcceleration(double x, double y, double z) {
    if (!accelerometer_) return;
    // Built once, so that all listeners see the same timestamp for one reading.
    Acceleration a{x, y, z, Clock::now()};
    for (const auto& l : ordered(ListenerKind::Acceleration)) {
        auto* listener = static_cast<AccelerationListener*>(l.get());
        auto fn = listener->onAcceleration;
        if (reachable(*listener) && fn) fn(a);
    }
}

}  // namespace loom
