#pragma once
// Level 6: the girl's spa treatment. Nine tools come one after another on the shelf: the
// mask brush, the shower, the towel, the tweezers (and a second pluck at her brow), the
// cucumber slices with the timer, the pimple tool, the spray (and the bottle), the wax
// paste (and the strip) and the nail polish; then she greets, hearts float up and the
// level-end panel opens.
//
// A fixed chain of steps: each tool is armed by a timed chain at the end of the one
// before, and only the armed button (or the brow, the bottle, the strip) reacts.

#include <array>

#include "levels/frame/SceneFrame.h"

namespace loom {
class ParticleSystem;
class Sprite;
class Timeline;
}  // namespace loom

class GamePlaySceneSpa : public SceneFrame {
public:
    static constexpr int kTools = 9;
    static constexpr int kBrowHairs = 5;

    GamePlaySceneSpa();
    static GamePlaySceneSpa* create();
    static loom::Scene* createScene();

    // What the level is waiting for (tests read it).
    bool shelfEnabled() const { return shelfEnabled_; }
    bool isArmed(int tool) const { return tool >= 0 && tool < kTools && armed_[tool]; }
    bool isHeld(int tool) const { return tool >= 0 && tool < kTools && held_[tool]; }
    int currentTool() const { return current_; }
    bool browArmed() const { return browArmed_; }
    bool bottleArmed() const { return bottleArmed_; }
    bool stripArmed() const { return stripArmed_; }
    loom::Sprite* heldTool() const { return dumy_; }

protected:
    void buildContent() override;
    void finishContent() override;
    void intro() override;

    bool refusesTouch() override { return finished_; }
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;

private:
    enum class Target { Face, Box };
    enum class Handled { GoOn, Done };
    struct GradualTool;
    static const GradualTool kGradual[];
    static const GradualTool* gradualFor(int tool);

    void resetState();
    void createParticles();
    void loadTreatmentRoom();
    void loadGirl();
    void lookUpRoomPieces();
    void lookUpFace();
    void lookUpShelf();

    // Touch-down, in the level's order.
    Handled touchShelf(const loom::Touch& touch, loom::Vec2 at);
    void pickUp(int tool, const loom::Touch& touch, loom::Vec2 at);
    void tapTool(int tool);
    void onShower();
    void onSpray();
    void touchBrow(const loom::Touch& touch);
    void touchBottle(const loom::Touch& touch);
    void touchStrip(const loom::Touch& touch);

    // Touch-move: the held tool on her face or on her hand.
    bool inContact(int tool) const;
    void gradualMove(const GradualTool& gradual);
    void gradualDone(const GradualTool& gradual);
    void brushFollowUp(Steps& chain);
    void towelFollowUp(Steps& chain);
    void pasteFollowUp(Steps& chain);
    void polishFollowUp(Steps& chain);
    void oneContact(int tool);
    void onTweezers();
    void onCucumber();
    void onPimple();

    // Touch-up: the tool goes back to its button, still armed.
    void putBack(int tool);

    void arm(int tool);
    void stopSparkle(int tool);
    loom::Vec2 buttonPlace(int tool) const;
    // Stops every effect, then a random success and sting (and the board); with bursts
    // the step's bursts as well.
    void chord(bool board = true, bool bursts = false);
    void finale();

    // Nodes of the treatment room (owned by the scene graph).
    loom::Node* room_ = nullptr;
    loom::Timeline* main_ = nullptr;
    Character girl_;
    loom::Sprite* dumy_ = nullptr;
    loom::Node* dumy1_ = nullptr;
    loom::Node* touchLoc_ = nullptr;
    loom::Timeline* indication_ = nullptr;
    loom::Timeline* hearts_ = nullptr;
    loom::Node* mask_ = nullptr;
    loom::Node* dark_ = nullptr;
    loom::Node* dirt_ = nullptr;
    loom::Node* faceDrop_ = nullptr;
    std::array<loom::Node*, kBrowHairs> hairs_{};
    loom::Node* shelf_ = nullptr;
    loom::Timeline* shelfTimeline_ = nullptr;
    std::array<loom::Node*, kTools> buttons_{};
    std::array<loom::ParticleSystem*, kTools> sparkles_{};
    loom::Node* box_ = nullptr;
    loom::Node* paste_ = nullptr;
    loom::Node* polish_ = nullptr;
    loom::Node* bottle_ = nullptr;

    // Particles of the level.
    loom::ParticleSystem* heartFall_ = nullptr;

    // Progress.
    bool shelfEnabled_ = false;
    std::array<bool, kTools> armed_{};
    std::array<bool, kTools> held_{};
    int current_ = 0;
    bool browArmed_ = false;
    bool bottleArmed_ = false;
    bool stripArmed_ = false;
    // Tested at every touch-down; nothing in the level sets it.
    bool finished_ = false;
};
