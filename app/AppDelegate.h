#pragma once
// The game's entry: configures the view, the frame rate, the design resolution and
// the asset search paths, then runs the settings-reset scene.

#include "engine/core/application.h"

class AppDelegate : public loom::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    void requestContext(loom::ContextAttributes& attributes) override;
    bool launch() override;
    // The activity went to the background: nothing is drawn and nothing advances.
    void enteredBackground() override;
    void enteringForeground() override;
};
