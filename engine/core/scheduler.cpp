/*
 * Keeps one entry per node, holding its actions and per-frame updates, found through index_ and
 * walked in order by step. Removals mark records dead, because a step may be holding indexes and
 * pointers into the same vectors; the sweep after the step erases them, while outside a step
 * touched does so at once. A dying node is the exception: forgetTarget clears its entry
 * immediately, and the entry's dead flag tells the step loops to leave it. Removed actions pass
 * through graveyard_, so that their release happens after the loops.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/node.h"

namespace loom {

Scheduler& Scheduler::instance() {
    static Scheduler* s = new Scheduler();  // outlives every node
    return *s;
}

Scheduler::Entry* Scheduler::entryFor(const Node* target) const {
    auto it = index_.find(target);
    return it == index_.end() ? nullptr : it->second;
}

Scheduler::Entry& Scheduler::ensureEntry(Node* target) {
    if (Entry* e = entryFor(target)) return *e;
    auto e = std::make_unique<Entry>();
    e->target = target;
    Entry* raw = e.get();
    // The entry is boxed, so the raw pointer kept in index_ stays valid when entries_ grows.
    entries_.push_back(std::move(e));
    index_[target] = raw;
    return *raw;
}

bool Scheduler::isRunningAction(const Action* action) const { return action->scheduled_; }

// --- actions --------------------------------------------------------------------------

void Scheduler::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    if (isRunningAction(action)) {
        log::warning("an action that is already running was given again; ignored");
        return;
    }
    Entry& e = ensureEntry(target);
    // Marked and stored before start runs, so a nested attempt to add the same action is turned
    // away.
    action->scheduled_ = true;
    e.actions.push_back({Ref<Action>(action), Clock::now(), true, false});
    action->start(target);
}

void Scheduler::targetEntered(Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (Running& r : e->actions) {
        // Only actions that have not had their first step are moved to the present; one already
        // under way carries on from where it was.
        if (r.fresh) r.since = Clock::now();
    }
}

void Scheduler::killAction(Entry& e, Running& r) {
    r.dead = true;
    r.action->scheduled_ = false;
    // Comes after both flags, so a callback that tries to remove this action again finds it
    // already gone. The record r is not used afterwards, since stop could grow the vector and move
    // it.
    r.action->stop();
    e.untidy = true;
}

void Scheduler::removeAllActions(Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    // By index: stopping an action may not, but could, run code that adds another.
    for (size_t k = 0; k < e->actions.size(); ++k) {
        if (!e->actions[k].dead) killAction(*e, e->actions[k]);
    }
    touched(*e);
}

void Scheduler::removeAction(Action* action) {
    if (!action || !action->scheduled_) return;
    Entry* e = entryFor(action->target());
    if (!e) return;
    for (size_t k = 0; k < e->actions.size(); ++k) {
        if (!e->actions[k].dead && e->actions[k].action.get() == action) {
            killAction(*e, e->actions[k]);
            break;
        }
    }
    touched(*e);
}

void Scheduler::removeActionTagged(int tag, Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (size_t k = 0; k < e->actions.size(); ++k) {
        if (!e->actions[k].dead && e->actions[k].action->tag() == tag) {
            killAction(*e, e->actions[k]);
            break;
        }
    }
    touched(*e);
}

Action* Scheduler::actionTagged(int tag, const Node* target) const {
    Entry* e = entryFor(target);
    if (!e) return nullptr;
    for (const Running& r : e->actions) {
        if (!r.dead && r.action->tag() == tag) return r.action.get();
    }
    return nullptr;
}

size_t Scheduler::actionCount(const Node* target) const {
    Entry* e = entryFor(target);
    if (!e) return 0;
    // Records marked dead during a step stay in the vector until the sweep, so the size alone
    // would count too many.
    return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(),
                                             [](const Running& r) { return !r.dead; }));
}

// --- per-frame updates ---------------------------------------------------------------

void Scheduler::schedule(Node* target, const void* key, Update update) {
    if (!target || !update) return;
    Entry& e = ensureEntry(target);
    for (auto& t : e.timers) {
        if (t->key != key || t->dead) continue;
        // During a step the old update may be the one running: retire it instead of
        // overwriting the function under its own feet.
        if (!stepping_) {
            t->fn = std::move(update);
            return;
        }
        t->dead = true;
        e.untidy = true;
        needsSweep_ = true;
        break;
    }
    // When one of this node's own updates schedules another, the new one still runs in the same
    // pass, because stepTimers rereads the size each time round.
    e.timers.push_back(std::make_unique<Timer>(Timer{key, std::move(update), false}));
}

void Scheduler::unschedule(Node* target, const void* key) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (auto& t : e->timers) {
        // Marking leaves the function object in place, so an update can unschedule itself while it
        // is running.
        if (t->key == key) t->dead = true;
    }
    e->untidy = true;
    touched(*e);
}

void Scheduler::unscheduleAll(Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (auto& t : e->timers) t->dead = true;
    e->untidy = true;
    touched(*e);
}

bool Scheduler::isScheduled(const Node* target, const void* key) const {
    Entry* e = entryFor(target);
    if (!e) return false;
    return std::any_of(e->timers.begin(), e->timers.end(), [key](const auto& t) { return !t->dead && t->key == key; });
}

// --- dying nodes and tidying ---------------------------------------------------------

void Scheduler::forgetTarget(Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (Running& r : e->actions) {
        if (!r.dead) {
            r.action->scheduled_ = false;
            r.action->stop();
        }
        // Actions already marked dead are moved out as well. None is released until the entry has
        // left index_, so code run by a release finds no entry for this target.
        graveyard_.push_back(std::move(r.action));
    }
    e->actions.clear();
    e->timers.clear();
    dropEntry(*e);
    if (!stepping_) buryGraveyard();
}

void Scheduler::touched(Entry& e) {
    // The caller must set untidy first; a removal that matched nothing leaves it false and ends
    // here.
    if (!e.untidy) return;
    needsSweep_ = true;
    if (!stepping_) {
        tidy(e);
        buryGraveyard();
    }
}

void Scheduler::tidy(Entry& e) {
    if (e.dead || !e.untidy) return;
    e.untidy = false;
    std::erase_if(e.actions, [this](Running& r) {
        if (!r.dead) return false;
        graveyard_.push_back(std::move(r.action));
        return true;
    });
    std::erase_if(e.timers, [](const std::unique_ptr<Timer>& t) { return t->dead; });
    if (e.actions.empty() && e.timers.empty()) dropEntry(e);
}

// The entry leaves the index at once; its slot in entries_ goes at the next sweep.
void Scheduler::dropEntry(Entry& e) {
    if (e.dead) return;
    index_.erase(e.target);
    e.dead = true;
    // The step loop skips a slot whose target is null, so the entry can wait in entries_ for the
    // sweep, and references to it hold until then.
    e.target = nullptr;
    needsSweep_ = true;
}

void Scheduler::sweep() {
    if (!needsSweep_) return;
    // Cleared before the work, because burying actions can destroy nodes whose entries are then
    // dropped and need another sweep.
    needsSweep_ = false;
    for (auto& e : entries_) tidy(*e);
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
    buryGraveyard();
}

// Releasing an action may release its data and so destroy nodes, which calls back
// into forgetTarget: release outside every loop over the entries.
void Scheduler::buryGraveyard() {
    while (!graveyard_.empty()) {
        // Swapping into a local vector leaves graveyard_ empty and usable while the actions die;
        // whatever their release adds to it is taken by the next round.
        std::vector<Ref<Action>> dying;
        dying.swap(graveyard_);
        dying.clear();
    }
}

// --- the frame's step ----------------------------------------------------------------

void Scheduler::step(double dt) {
    stepping_ = true;
    double now = Clock::now();
    // By index: entries added during the step are visited too; their actions' first
    // step takes no time, so an instant step given now still runs in this frame.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        Node* target = e->target;
        if (!target || !target->isRunning() || target->actionsPaused()) continue;
        // Keeps the node alive through its own actions and updates, which may remove it from the
        // scene. If this is the last reference, the node dies at the end of the iteration, when
        // its entry is no longer being walked.
        Ref<Node> hold(target);
        stepActions(*e, dt, now);
        if (!e->dead) stepTimers(*e, dt);
    }
    stepping_ = false;
    sweep();
}

void Scheduler::stepActions(Entry& e, double dt, double now) {
    // By index: a step may run a new action on this node and grow the vector.
    for (size_t k = 0; k < e.actions.size() && !e.dead; ++k) {
        Running& r = e.actions[k];
        if (r.dead) continue;
        double used = dt;
        if (r.fresh) {
            // With dt 0.016 and now 5.0, an action given at 4.99 advances 0.01, one that has
            // waited since 4.5 is capped at 0.016, and one given at 5.0 advances by 0.
            used = std::clamp(now - r.since, 0.0, dt);
            r.fresh = false;
        }
        // The step may grow e.actions and leave r dangling, so the action is held separately and
        // its record is looked up again by k. That index still fits, since tidy does not run
        // during a step.
        Ref<Action> action = r.action;
        action->step(used);
        if (e.dead) break;
        if (!e.actions[k].dead && (action->isDone() || action->isStopped())) {
            Running& after = e.actions[k];
            after.dead = true;
            // An action that ends by itself is marked without a call to stop, unlike in
            // killAction. Clearing scheduled_ lets the same object be given to a node again.
            after.action->scheduled_ = false;
            e.untidy = true;
            needsSweep_ = true;
        }
    }
}

void Scheduler::stepTimers(Entry& e, double dt) {
    for (size_t k = 0; k < e.timers.size() && !e.dead; ++k) {
        Timer* t = e.timers[k].get();
        if (!t->dead) t->fn(dt);
    }
}

void Scheduler::reset() {
    for (auto& e : entries_) {
        for (Running& r : e->actions) {
            if (!r.action) continue;
            r.action->scheduled_ = false;
            // Actions are let go without stop, and released only once index_ is empty, so a node
            // that dies with them finds nothing to forget.
            graveyard_.push_back(std::move(r.action));
        }
    }
    entries_.clear();
    index_.clear();
    needsSweep_ = false;
    stepping_ = false;
    buryGraveyard();
}

}  // namespace loom
