#pragma once
// A timed chain written in the order it reads:
//
//     steps.after(2.0).then(showButtons).after(0.5).then(enableFirstStep).run();
//
// It becomes one action sequence on the node it was made for. A chain made with a
// guard checks it before every call step, so the steps of a screen that is leaving
// (or gone) do nothing.

#include <functional>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "engine/core/object.h"

class Steps {
public:
    using Guard = std::function<bool()>;

    explicit Steps(loom::Node* runner, Guard guard = {});

    Steps& after(double seconds);
    Steps& then(std::function<void()> step);
    // Any timed action as one step of the chain (a move, a fade, an eased spawn).
    Steps& action(loom::Action* timed);

    // Starts the chain on its node; returns the sequence (null when empty or no node).
    loom::Action* run();

private:
    loom::Node* runner_;
    Guard guard_;
    std::vector<loom::Ref<loom::Action>> steps_;
};
