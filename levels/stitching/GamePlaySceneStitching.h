#pragma once
// Level 3: the girl sews a dress. On the workbench two fabrics are sprayed, ironed,
// chalked and cut; then three seams on the machine, three pieces on the dress form, a
// decoration with the tick, the needle for the hand finishing and a paint with the
// brush; then the level-end panel.

#include <array>

#include "engine/render/sprite.h"
#include "levels/stitching/Workbench.h"

class GamePlaySceneStitching : public Workbench {
public:
    static constexpr int kSeams = 3;
    static constexpr int kDecorations = 6;
    static constexpr int kPaints = 3;

    GamePlaySceneStitching();
    static GamePlaySceneStitching* create();
    static loom::Scene* createScene();

    bool seamReady(int n) const { return n >= 0 && n < kSeams && seamReady_[n]; }
    bool decorationOpen() const { return decorationOpen_; }
    bool needleReady() const { return needleReady_; }
    bool paintOpen() const { return paintOpen_; }
    bool brushHeld() const { return brushHeld_; }
    int paintChosen() const { return paint_; }
    loom::Node* brush() const { return brush_; }
    loom::Node* paintLayer() const { return dress_0_; }
    loom::Node* finishedDress() const { return real_; }

protected:
    void lookUpButtonPieces(int n) override;
    void lookUpLevelPieces() override;
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;
    Handled levelStep(int n, const loom::Touch& touch, loom::Vec2 at) override;
    void fabricCut(int fabric) override;

private:
    // Touch-down, in the level's order.
    void touchSeam(int n, loom::Vec2 at);
    void touchSwatch(int n, loom::Vec2 at);
    Handled touchPot(int n, loom::Vec2 at);
    void touchTick(loom::Vec2 at);
    void touchNeedle(const loom::Touch& touch);
    Handled touchBrush(const loom::Touch& touch, loom::Vec2 at);

    void pickUpPiece(int n, loom::Vec2 at);
    void tapNeedleButton();
    void firstFabricCut();
    void secondFabricCut();
    void seamDone(int n);
    void pickDecoration(int n);
    void onTick();
    void onNeedle();
    void pickPaint(int n);

    // Touch-move.
    void pieceMove(int n, loom::Vec2 at);
    void placePiece(int n);
    void brushMove(loom::Vec2 at);
    void paintingDone();
    // Touch-up.
    void releaseBrush();

    std::array<loom::Node*, kDecorations> swatches_{};
    std::array<loom::Node*, 3> parts_{};
    std::array<loom::Node*, kPaints> pots_{};
    loom::Sprite* brush_ = nullptr;
    loom::Sprite* real_ = nullptr;
    loom::Node* needle_ = nullptr;
    loom::Sprite* dress_0_ = nullptr;

    std::array<bool, kSeams> seamReady_{};
    bool decorationOpen_ = false;
    bool needleReady_ = false;
    bool paintOpen_ = false;
    bool brushHeld_ = false;
    // The paint the player chose, -1 before: once chosen, the pots stay away.
    int paint_ = -1;
};
