#pragma once
// Level 2: the girl opens her shop. Sweep the floor with the broom, measure the customer
// twice, leaf three times through the design book, tap the card machine three times, put
// four tools back into the tool box, tap the sewing machine's screw to repair it, then
// pick a table cover from the grid and confirm it with the tick; then the level-end panel.
//
// A fixed chain of steps: each is unlocked by a timed chain at the end of the one
// before, and only the object of the current step reacts to touch.

#include <array>
#include <string>

#include "levels/frame/SceneFrame.h"

namespace loom {
class ParticleSystem;
class Sprite;
class Timeline;
}  // namespace loom

class GamePlaySceneCleaning : public SceneFrame {
public:
    static constexpr int kStepButtons = 3;
    static constexpr int kMeasures = 2;
    static constexpr int kBookPages = 3;
    static constexpr int kCardClicks = 3;
    static constexpr int kTools = 4;
    static constexpr int kCovers = 5;

    GamePlaySceneCleaning();

    static GamePlaySceneCleaning* create();
    static loom::Scene* createScene();

    // What the level is waiting for (tests read it).
    bool buttonsIn() const { return buttonsIn_; }
    bool broomReady() const { return broomReady_; }
    bool isSweeping() const { return sweeping_; }
    bool measureReady(int n) const { return n >= 0 && n < kMeasures && measureReady_[n]; }
    bool bookReady(int n) const { return n >= 0 && n < kBookPages && bookReady_[n]; }
    bool payReady(int n) const { return n >= 0 && n < kCardClicks && payReady_[n]; }
    bool stepActive(int n) const { return n >= 0 && n < kStepButtons && stepActive_[n]; }
    bool toolsReady() const { return toolsReady_; }
    bool toolLoose(int n) const { return n >= 0 && n < kTools && toolLoose_[n]; }
    bool toolDragging(int n) const { return n >= 0 && n < kTools && toolDragging_[n]; }
    bool machineReady() const { return machineReady_; }
    bool gridActive() const { return gridActive_; }
    int currentItem() const { return current_; }
    loom::Sprite* dirt() const { return dirt_; }
    loom::Node* broom() const { return broom_; }
    loom::Sprite* table() const { return table_; }
    loom::Node* tick() const { return tick_; }

protected:
    void buildContent() override;
    void finishContent() override;
    void intro() override;
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;

    void itemLanded(int category, const std::string& image, loom::Node* target, int index) override;

private:
    void resetProgress();
    void createParticles();
    void loadShop();
    void loadGirl();
    void lookUpHelpers();
    void loadPeople();
    void lookUpShopPieces();
    void lookUpCoverCells();
    void lookUpStepButtons();
    void lookUpTools();
    void lookUpMachine();

    // Touch-down, in the level's order; true where the touch is claimed at once.
    void touchStepButton(int n, const loom::Touch& touch);
    void touchMeasure(int n, loom::Vec2 at);
    void touchBook(int n, loom::Vec2 at);
    void touchCardMachine(int n, loom::Vec2 at);
    bool touchTool(int n, const loom::Touch& touch, loom::Vec2 at);
    void touchCoverCell(int n, loom::Vec2 at);
    bool touchBroom(const loom::Touch& touch, loom::Vec2 at);
    void touchTick(loom::Vec2 at);
    void touchScrew(loom::Vec2 at);

    void tapStepButton(int n);
    void bringToolBox();
    void bringSewingMachine();
    void openCoverGrid();
    void firstMeasureDone();
    void secondMeasureDone();
    void lastPageTurned();
    void cardAccepted();
    void repairMachine();
    void confirmCover();

    // Touch-move.
    void sweepMove(loom::Vec2 at);
    void floorClean();
    void toolMove(int n, loom::Vec2 at);
    void placeTool(int n);
    void allToolsPlaced();

    // Touch-up and cancel.
    void releaseTool(int n);
    void releaseBroom();

    void enableStep(int n);
    void pulseMeasuringButton();
    static std::string randomPlacingSound();

    // The shop (owned by the scene graph).
    loom::Node* shop_ = nullptr;
    loom::Timeline* room_ = nullptr;
    Character girl_;
    loom::Timeline* boyAct_ = nullptr;
    loom::Timeline* assistant_ = nullptr;
    loom::Sprite* dumy_ = nullptr;
    loom::Node* touchLoc_ = nullptr;
    loom::Timeline* indication_ = nullptr;
    loom::Node* strip_ = nullptr;
    loom::Timeline* stripTimeline_ = nullptr;
    loom::Node* broom_ = nullptr;
    loom::Sprite* dirt_ = nullptr;
    loom::ParticleSystem* dirtPar_ = nullptr;
    loom::Node* mBtn_ = nullptr;
    loom::Node* book_ = nullptr;
    loom::Timeline* bookTimeline_ = nullptr;
    loom::Timeline* hearts_ = nullptr;
    loom::Node* pay_ = nullptr;
    loom::Timeline* payTimeline_ = nullptr;
    loom::Timeline* toolBox_ = nullptr;
    loom::Sprite* table_ = nullptr;
    loom::Timeline* machine_ = nullptr;
    loom::Node* screw_ = nullptr;
    loom::Node* bgMachine_ = nullptr;
    loom::Node* tick_ = nullptr;
    std::array<loom::Node*, kCovers> cells_{};
    std::array<loom::Node*, kStepButtons> buttons_{};
    std::array<loom::ParticleSystem*, kStepButtons> buttonGlow_{};
    std::array<loom::Node*, kTools> tools_{};
    std::array<loom::Node*, kTools> places_{};

    // Particles of the level.

    // Progress.
    bool buttonsIn_ = false;
    bool broomReady_ = false;
    bool sweeping_ = false;
    std::array<bool, kMeasures> measureReady_{};
    std::array<bool, kBookPages> bookReady_{};
    std::array<bool, kCardClicks> payReady_{};
    std::array<bool, kStepButtons> stepActive_{};
    // From the tap on the tools' button to the fourth tool in the box.
    bool toolsReady_ = false;
    std::array<bool, kTools> toolLoose_{};
    std::array<bool, kTools> toolDragging_{};
    bool machineReady_ = false;
    bool gridActive_ = false;
    int current_ = 0;
};
