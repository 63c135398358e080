#pragma once
// Level 7: the girl at the hairdresser's. Shampoo, rub it in by hand, rinse with the
// hand shower, dry with the towel, cut, blow-dry, put in both curlers, then pick hair
// designs from the grid as often as she likes and confirm with the tick; then the
// level-end panel.
//
// A fixed chain of nine tool steps: each tool is made ready by a timed chain at the end
// of the one before and shows a looping hint; only the ready tool reacts. Tap tools run
// timed animations, drag tools are moved with the finger onto "rect" over her head.

#include <array>
#include <string>
#include <vector>

#include "levels/frame/SceneFrame.h"

namespace loom {
class ParticleSystem;
class Sprite;
class Timeline;
}  // namespace loom

class GamePlaySceneHairStyle : public SceneFrame {
public:
    enum TapTool { kShampoo, kShower, kScissors, kDryer, kTapTools };
    enum DragTool { kHand, kTowel, kCurler1, kCurler2, kDragTools };
    static constexpr int kDesigns = 6;

    GamePlaySceneHairStyle();
    static GamePlaySceneHairStyle* create();
    static loom::Scene* createScene();

    // What the level is waiting for (tests read it).
    bool tapReady(TapTool tool) const { return tapReady_[tool]; }
    bool dragReady(DragTool tool) const { return dragReady_[tool]; }
    bool isDragging(DragTool tool) const { return dragging_[tool]; }
    bool gridActive() const { return gridActive_; }
    bool isEnding() const { return ending_; }
    int strokes() const { return strokes_; }
    int chosenDesign() const { return chosen_; }
    loom::Timeline* rootTimeline() const { return salon_; }
    loom::Timeline* girlIdle() const { return girl_.idle; }
    loom::Timeline* girlAction() const { return girl_.action; }

protected:
    void buildContent() override;
    void finishContent() override;
    void intro() override;
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;

private:
    struct TapStep;
    struct DragStep;
    static const TapStep kTapSteps[kTapTools];
    static const DragStep kDragSteps[kDragTools];

    void createParticles();
    void loadSalon();
    void loadGirl();
    void lookUpTools();
    loom::Node* salonPiece(const std::string& path);
    loom::Node* hairPiece(const char* name);

    // Touch-down, tests 1 to 10.
    void tapTool(TapTool tool, loom::Vec2 at);
    void shampooWorks();
    void showerWorks();
    void scissorsWork();
    void dryerWorks();
    void pickUp(DragTool tool, const loom::Touch& touch, loom::Vec2 at);
    void pickDesign(loom::Vec2 at);
    void chooseDesign(int n);
    void confirmDesign(loom::Vec2 at);

    // Touch-move.
    void dragTo(DragTool tool, loom::Vec2 at);
    void rubStroke();
    void rubbingDone();
    void towelStroke();
    void dryingDone();
    void placeCurler(DragTool tool);
    void curlersIn();

    // Touch-up and cancel: the tool goes back to its rest place and its hint resumes.
    void letGo(DragTool tool);
    bool countStroke(loom::Node* tool, const char* sound);

    // A step is done: "sounds/completion.mp3" and the "sceneEndMini" burst.
    void completion();

    // Nodes of the salon (owned by the scene graph).
    loom::Node* salonTree_ = nullptr;
    loom::Timeline* salon_ = nullptr;
    Character girl_;
    loom::Node* rect_ = nullptr;
    loom::Node* grid_ = nullptr;
    loom::Node* tick_ = nullptr;
    std::array<loom::Node*, kDesigns> cells_{};
    std::array<loom::Node*, kTapTools> tapNodes_{};
    std::array<loom::Node*, kDragTools> dragNodes_{};
    std::array<loom::Node*, kDragTools> pickNodes_{};
    std::array<loom::Node*, kDragTools> hands_{};

    // Particles of the level.

    // Progress.
    std::array<bool, kTapTools> tapReady_{};
    std::array<bool, kDragTools> dragReady_{};
    std::array<bool, kDragTools> dragging_{};
    bool gridActive_ = false;
    bool ending_ = false;
    int strokes_ = 0;
    int chosen_ = 0;
};
