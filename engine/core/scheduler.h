#pragma once
// Advances the actions and per-frame updates of every node by the frame time.
// Only nodes that are part of the running scene (and not paused) advance; actions
// given to a node before that wait. Finished and stopped actions are marked during
// the step and swept after it, so an action may stop or remove its own node.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"

namespace loom {

class Action;
class Node;

class Scheduler {
public:
    using Update = std::function<void(double dt)>;

    static Scheduler& instance();

    // Starts `action` on `target`. An action already running (on any node) is left
    // as it is: one action object runs in one place at a time.
    void addAction(Action* action, Node* target);
    void removeAllActions(Node* target);
    void removeAction(Action* action);
    void removeActionTagged(int tag, Node* target);
    Action* actionTagged(int tag, const Node* target) const;
    size_t actionCount(const Node* target) const;

    // A per-frame update owned by `target` (timelines, particles, progress bars),
    // identified by `key` so it can be replaced or removed.
    void schedule(Node* target, const void* key, Update update);
    void unschedule(Node* target, const void* key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const void* key) const;

    // Called when a node enters the scene: its waiting actions start counting now.
    void targetEntered(Node* target);
    // Called from the node's destructor.
    void forgetTarget(Node* target);

    void step(double dt);

    // Drops everything (tests start from a clean slate).
    void reset();
    // Nodes that have actions or updates.
    size_t targetCount() const { return index_.size(); }

private:
    struct Running {
        Ref<Action> action;
        // Until its first step: when it started counting (when it was given, or when
        // its node entered the scene), so the first step covers only the time since.
        double since = 0.0;
        bool fresh = true;
        bool dead = false;
    };
    struct Timer {
        const void* key;
        Update fn;
        bool dead = false;
    };
    struct Entry {
        Node* target = nullptr;
        std::vector<Running> actions;
        // Boxed: an update that schedules another must not move itself in memory.
        std::vector<std::unique_ptr<Timer>> timers;
        bool dead = false;
        // Holds marked actions or timers that the next tidy removes.
        bool untidy = false;
    };

    Entry* entryFor(const Node* target) const;
    Entry& ensureEntry(Node* target);
    bool isRunningAction(const Action* action) const;
    void killAction(Entry& e, Running& r);
    void stepActions(Entry& e, double dt, double now);
    void stepTimers(Entry& e, double dt);
    // Marks the entry as holding dead records; outside a step it is tidied at once.
    void touched(Entry& e);
    void tidy(Entry& e);
    void dropEntry(Entry& e);
    void sweep();
    void buryGraveyard();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<const Node*, Entry*> index_;
    std::vector<Ref<Action>> graveyard_;
    bool stepping_ = false;
    // Set when an entry went untidy or dead: the sweep after a step then has work.
    bool needsSweep_ = false;
};

}  // namespace loom
