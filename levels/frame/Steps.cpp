/*
 * Collects timed actions and callbacks through chained calls and runs them on the node as one
 * Sequence, wrapping each callback in the guard when there is one.
 */
#include "levels/frame/Steps.h"

#include <utility>

using namespace loom;

Steps::Steps(Node* runner, Guard guard) : runner_(runner), guard_(std::move(guard)) {}

Steps& Steps::after(double seconds) { return action(new Delay(seconds)); }

Steps& Steps::then(std::function<void()> step) {
    if (!guard_) return action(new Call(std::move(step)));
    return action(new Call([guard = guard_, step = std::move(step)] {
        if (guard()) step();
    }));
}

Steps& Steps::action(Action* timed) {
    if (timed) steps_.emplace_back(timed);
    return *this;
}

Action* Steps::run() {
    if (!runner_ || steps_.empty()) return nullptr;
    std::vector<Action*> chain;
    chain.reserve(steps_.size());
    for (const Ref<Action>& step : steps_) chain.push_back(step.get());
    Action* sequence = runner_->run(new Sequence(std::move(chain)));
    // Cleared only now: these Refs keep the actions alive while chain holds bare pointers.
    steps_.clear();
    return sequence;
}
