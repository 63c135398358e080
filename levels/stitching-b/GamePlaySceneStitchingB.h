#pragma once
// Level 4: the girl makes a shirt on the same workbench as the dress. One fabric is
// sprayed, ironed, chalked and cut; its seam runs only while a finger presses on the
// popup; then the shirt on its stand takes items of four categories from a paged grid,
// and once every category has been opened and an item applied, the tick ends the level.

#include <array>

#include "levels/stitching/Workbench.h"

class GamePlaySceneStitchingB : public Workbench {
public:
    static constexpr int kCategories = 4;
    static constexpr int kItems = 12;

    GamePlaySceneStitchingB();
    static GamePlaySceneStitchingB* create();
    static loom::Scene* createScene();

    bool sewingReady() const { return sewingReady_; }
    bool sewingBegun() const { return sewingBegun_; }
    bool gridOpen() const { return gridOpen_; }
    bool secondPage() const { return secondPage_; }
    int category() const { return category_; }
    bool categoryOpened(int c) const { return c >= 0 && c < kCategories && opened_[c]; }
    loom::Node* thumbnail(int n) const { return thumbs_[n]; }
    loom::Node* shirt() const { return shirt_; }
    loom::Node* target(int c) const { return items_[c]; }

protected:
    void lookUpButtonPieces(int n) override;
    void lookUpLevelPieces() override;
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;
    Handled levelStep(int n, const loom::Touch& touch, loom::Vec2 at) override;
    void fabricCut(int fabric) override;
    void itemLanded(int category, const std::string& image, loom::Node* target, int index) override;

private:
    // Touch-down, in the level's order.
    Handled touchThumbnail(int n, loom::Vec2 at);
    bool touchPageButtons(loom::Vec2 at);
    bool touchTick(loom::Vec2 at);
    void touchSewing(loom::Vec2 at);

    void openCategory(int c);
    void togglePage();
    void onTick();
    void stitchingEnded(const std::string& animation);
    // Done once the seam has passed frame 2334 (or its animation has ended).
    void seamTest();
    void sewingDone();
    void checkSeamLength();

    std::array<loom::Node*, kItems> thumbs_{};
    std::array<loom::Sprite*, kCategories> items_{};
    loom::Node* shirt_ = nullptr;
    loom::Node* nextPage_ = nullptr;
    loom::Node* backPage_ = nullptr;

    bool sewingReady_ = false;
    bool sewingBegun_ = false;
    bool seamEnded_ = false;
    int category_ = 0;
    std::array<bool, kCategories> opened_{};
    bool secondPage_ = false;
    // The thumbnails and page buttons answer only while the grid is in.
    bool gridOpen_ = false;
};
