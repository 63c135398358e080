// A finished level hands over to the level-end panel; the last level's panel also
// lends the level its photo button.

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "flow/LevelUp.h"
#include "levels/frame/SceneFrame.h"

using namespace loom;

namespace {
constexpr int kLastLevel = 10;

void settle(Node* node, float scale) {
    // A running pop-in would take the scale back.
    node->stopActions();
    node->setScale(scale);
}
}  // namespace

void SceneFrame::levelEnd() {
    if (leaving_ || panel_) return;
    // Hidden, the gate opened, then the panel built: its sound service and base read and
    // write the settings after the gate is open, as the trace readers expect.
    const bool shown[] = {home_->isVisible(), capture_->isVisible(), next_->isVisible()};
    home_->setVisible(false);
    capture_->setVisible(false);
    next_->setVisible(false);
    hideSoundBtn();
    enableSceneTouch();
    panel_ = LevelUp::createLevelUp(nullptr, this, values_.level);
    if (!panel_) {
        // Without a panel the player keeps the buttons to go on with.
        log::error("%s: the level-end panel could not be built; home and next stay", typeName().c_str());
        home_->setVisible(shown[0]);
        capture_->setVisible(shown[1]);
        next_->setVisible(shown[2]);
        showSoundBtn();
        return;
    }
    // The panel's own "home" and "capture" answer to those names from here on: a script
    // that taps @home on the panel must not reach the hidden frame button first.
    home_->setName("");
    capture_->setName("");
    next_->setName("");
    addChild(panel_, 20);
    if (values_.level == kLastLevel) takePanelCapture();
    settle(next_, 0.0f);
    settle(home_, 0.0f);
    playEffect(randomSuccessSound(), false);
    steps()
        .then([this] {
            celebrate();
            if (values_.level == kLastLevel) {
                panel_->showGameEnd();
            } else {
                panel_->showLevelEnd();
            }
        })
        .run();
}

void SceneFrame::takePanelCapture() {
    Node* photoButton = panel_->getCaptureBtn();
    if (!photoButton) return;
    capture_ = photoButton;
    panelCapture_ = true;
    capture_->setVisible(true);
    settle(capture_, 1.0f);
}

void SceneFrame::celebrate() {
    if (endBurst_) endBurst_->restart();
}
