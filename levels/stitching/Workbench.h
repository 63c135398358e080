#pragma once
// The dressmaker's workbench, shared by the dress (level 3) and the shirt (level 4): a
// strip of step buttons under a large work popup in front of a running sewing machine.
// A fabric is sprayed (tap), ironed (drag the iron until the wrinkles fade), chalked
// (drag the chalk until the outline shows) and cut in three taps on the popup.
//
// Each level hands the bench a table: which work each step button does, the fabrics
// with their wrinkle and outline, their popup animation prefixes and cut times. What
// follows the last cut of a fabric, and everything after, is the level's own.

#include <array>
#include <string>

#include "engine/actions/action.h"
#include "engine/render/sprite.h"
#include "levels/frame/SceneFrame.h"

namespace loom {
class ParticleSystem;
class Sprite;
class Timeline;
}  // namespace loom

class Workbench : public SceneFrame {
public:
    static constexpr int kMaxButtons = 10;
    static constexpr int kCuts = 3;

    // What a step button does when an enabled one is touched.
    enum class Work { Spray, Iron, Chalk, Piece, Tap, Tab };

    struct Fabric {
        const char* wrinkle;  // under the popup
        const char* outline;
        // Popup animations: prefix + "inComing", "sccissorIn", "sccReady_" N, "cut_" N.
        const char* prefix;
        std::array<double, kCuts> cutTimes;
    };

    struct Table {
        const char* rootFile;
        const char* stripFile;
        const char* popupFile;
        int buttons;
        std::array<Work, kMaxButtons> work;
        // The fabric a spray, iron or chalk step works on.
        std::array<int, kMaxButtons> fabricOf;
        int fabrics;
        std::array<Fabric, 2> fabric;
        // Played with the first fabric's entrance (null for none).
        const char* fabricInSound;
    };

    explicit Workbench(const FrameValues& values, const Table& table);

    // What the bench is waiting for (tests read it).
    bool stepsStarted() const { return stepsStarted_; }
    bool isEnabled(int n) const { return n >= 0 && n < table_.buttons && enabled_[n]; }
    bool isHeld(int n) const { return n >= 0 && n < table_.buttons && held_[n]; }
    bool isBusy() const { return busy_; }
    int currentStep() const { return current_; }
    bool cutReady(int fabric, int n) const { return cutReady_[fabric][n]; }
    loom::Node* popup() const { return popup_; }
    loom::Timeline* popupTimeline() const { return popupTl_; }
    loom::Node* wrinkle(int fabric) const { return wrinkles_[fabric]; }
    loom::Node* outline(int fabric) const { return outlines_[fabric]; }
    loom::Node* button(int n) const { return buttons_[n]; }
    loom::Sprite* iron() const { return iron_; }
    loom::Sprite* proxy() const { return dumy_; }
    loom::Node* tick() const { return tick_; }

protected:
    enum class Handled { GoOn, Claimed };

    void buildContent() override;
    void finishContent() override;
    void intro() override;
    bool refusesTouch() override;

    // The level's pieces: after the step buttons' loop and after the bench's last look-ups.
    virtual void lookUpButtonPieces(int n) {}
    virtual void lookUpLevelPieces() {}
    // The third segment of `fabric` is cut (scissors at rest, effects stopped).
    virtual void fabricCut(int fabric) = 0;

    // Touch-down pieces, in the level's order.
    Handled touchStepButton(int n, const loom::Touch& touch, loom::Vec2 at);
    void touchCut(int fabric, int n, loom::Vec2 at);
    // A step button's own action for the level (pieces, the needle button, tabs).
    virtual Handled levelStep(int n, const loom::Touch& touch, loom::Vec2 at) { return Handled::GoOn; }

    // Touch-move: the iron or the chalk of the current step, if in hand.
    void moveTool(const loom::Touch& touch, loom::Vec2 at);
    // Touch-up: a tool in hand goes back to its button. True when one was in hand.
    bool releaseTool(const loom::Touch& touch);

    void enableStep(int n);
    void successBurst();
    void startTrail(loom::Vec2 at);
    // The iron flies back to button n in 0.2 s (the proxy uses the frame's sendBack).
    void sendIronBack(int n);

    std::string popupAnim(int fabric, const std::string& name) const;

    const Table& table_;

    loom::Node* root_ = nullptr;
    loom::Timeline* rootTl_ = nullptr;
    loom::Node* girl_ = nullptr;
    loom::Sprite* dumy_ = nullptr;
    loom::Node* dumy1_ = nullptr;
    loom::Node* touchLoc_ = nullptr;
    loom::Timeline* indication_ = nullptr;
    loom::Node* strip_ = nullptr;
    loom::Timeline* stripTl_ = nullptr;
    loom::Node* popup_ = nullptr;
    loom::Timeline* popupTl_ = nullptr;
    loom::Node* tick_ = nullptr;
    std::array<loom::Node*, kMaxButtons> buttons_{};
    std::array<loom::ParticleSystem*, kMaxButtons> glow_{};
    loom::Node* handSpray_ = nullptr;
    loom::Sprite* iron_ = nullptr;
    loom::ParticleSystem* steam_ = nullptr;
    std::array<loom::Node*, 2> wrinkles_{};
    std::array<loom::Node*, 2> outlines_{};
    loom::Timeline* scissor_ = nullptr;
    loom::Node* machineNode_ = nullptr;
    loom::Timeline* machine_ = nullptr;
    loom::ParticleSystem* heartFall_ = nullptr;

    bool stepsStarted_ = false;
    std::array<bool, kMaxButtons> enabled_{};
    std::array<bool, kMaxButtons> held_{};
    int current_ = 0;
    bool busy_ = false;
    std::array<std::array<bool, kCuts>, 2> cutReady_{};

private:
    void lookUpButtons();
    void spray(int n);
    void pickUpIron(int n, loom::Vec2 at);
    void pickUpChalk(int n, loom::Vec2 at);
    void ironMove(int n, loom::Vec2 at);
    void ironingDone(int n);
    void chalkMove(int n, loom::Vec2 at);
    void markingDone(int n);
    void cutDone(int fabric, int n);
    // A stroke tool's step is done: the cheer, the tool let go and flying back to its
    // button, which shows again; the caller chains what comes next.
    Steps strokeToolDone(int n, loom::Node* tool);
    void settleButton(int n);

};
