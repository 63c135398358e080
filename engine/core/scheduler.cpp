#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/core/clock.h"
#include "engine/core/node.h"

namespace loom {

Scheduler& Scheduler::instance() {
    static Scheduler* s = new Scheduler();  // outlives every node
    return *s;
}

Scheduler::Entry* Scheduler::entryFor(const Node* target) const {
    auto it = index_.find(target);
    if (it == index_.end() || it->second->dead) return nullptr;
    return it->second;
}

Scheduler::Entry& Scheduler::ensureEntry(Node* target) {
    auto it = index_.find(target);
    if (it != index_.end()) {
        it->second->dead = false;
        return *it->second;
    }
    auto e = std::make_unique<Entry>();
    e->target = target;
    Entry* raw = e.get();
    entries_.push_back(std::move(e));
    index_[target] = raw;
    return *raw;
}

void Scheduler::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    Entry& e = ensureEntry(target);
    e.actions.push_back({Ref<Action>(action), Clock::now(), true, false});
    action->start(target);
}

void Scheduler::targetEntered(Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (Running& r : e->actions) {
        if (r.fresh) r.since = Clock::now();
    }
}

void Scheduler::removeAllActions(Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (Running& r : e->actions) {
        if (r.dead) continue;
        r.dead = true;
        r.action->stop();
    }
    if (!stepping_) sweep();
}

void Scheduler::removeAction(Action* action) {
    if (!action) return;
    Entry* e = entryFor(action->target());
    if (!e) return;
    for (Running& r : e->actions) {
        if (!r.dead && r.action.get() == action) {
            r.dead = true;
            action->stop();
        }
    }
    if (!stepping_) sweep();
}

void Scheduler::removeActionByTag(int tag, Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (Running& r : e->actions) {
        if (!r.dead && r.action->tag() == tag) {
            r.dead = true;
            r.action->stop();
            break;
        }
    }
    if (!stepping_) sweep();
}

Action* Scheduler::actionByTag(int tag, const Node* target) const {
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
    return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(),
                                             [](const Running& r) { return !r.dead; }));
}

void Scheduler::schedule(Node* target, const void* key, Update update) {
    if (!target) return;
    Entry& e = ensureEntry(target);
    for (Timer& t : e.timers) {
        if (t.key == key && !t.dead) {
            t.fn = std::move(update);
            return;
        }
    }
    e.timers.push_back({key, std::move(update), false});
}

void Scheduler::unschedule(Node* target, const void* key) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (Timer& t : e->timers) {
        if (t.key == key) t.dead = true;
    }
    if (!stepping_) sweep();
}

void Scheduler::unscheduleAll(Node* target) {
    Entry* e = entryFor(target);
    if (!e) return;
    for (Timer& t : e->timers) t.dead = true;
    if (!stepping_) sweep();
}

void Scheduler::forgetTarget(Node* target) {
    auto it = index_.find(target);
    if (it == index_.end()) return;
    Entry* e = it->second;
    for (Running& r : e->actions) {
        if (!r.dead) r.action->stop();
        r.dead = true;
        graveyard_.push_back(std::move(r.action));
    }
    e->actions.clear();
    e->timers.clear();
    e->dead = true;
    e->target = nullptr;
    index_.erase(it);
    if (!stepping_) sweep();
}

void Scheduler::step(double dt) {
    stepping_ = true;
    // Entries added during the step are visited too; their actions' first step takes no time.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || !e->target) continue;
        Node* target = e->target;
        if (!target->isRunning() || target->actionsPaused()) continue;
        Ref<Node> hold(target);
        for (size_t k = 0; k < e->actions.size() && !e->dead; ++k) {
            if (e->actions[k].dead) continue;
            Ref<Action> action = e->actions[k].action;
            double used = dt;
            if (e->actions[k].fresh) used = std::clamp(Clock::now() - e->actions[k].since, 0.0, dt);
            e->actions[k].fresh = false;
            action->step(used);
            if (e->dead) break;
            // The vector may have grown (a step ran a new action): index again.
            if (action->isDone() || action->isStopped()) e->actions[k].dead = true;
        }
        for (size_t k = 0; k < e->timers.size() && !e->dead; ++k) {
            if (e->timers[k].dead) continue;
            Update fn = e->timers[k].fn;  // copy: the update may unschedule itself
            fn(dt);
        }
    }
    stepping_ = false;
    sweep();
}

void Scheduler::sweep() {
    for (auto& e : entries_) {
        if (e->dead) continue;
        std::erase_if(e->actions, [this](Running& r) {
            if (!r.dead) return false;
            graveyard_.push_back(std::move(r.action));
            return true;
        });
        std::erase_if(e->timers, [](const Timer& t) { return t.dead; });
        if (e->actions.empty() && e->timers.empty()) {
            index_.erase(e->target);
            e->dead = true;
        }
    }
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
    // Releasing an action may release its data and so destroy nodes, which calls back
    // into forgetTarget: release outside the loops.
    std::vector<Ref<Action>> dying;
    dying.swap(graveyard_);
    dying.clear();
}

void Scheduler::reset() {
    for (auto& e : entries_) {
        for (Running& r : e->actions) graveyard_.push_back(std::move(r.action));
    }
    entries_.clear();
    index_.clear();
    std::vector<Ref<Action>> dying;
    dying.swap(graveyard_);
}

}  // namespace loom
