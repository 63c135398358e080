#pragma once
// Level 9, dressing up: a free screen. Five category buttons (purse, top, skirt, hair,
// shoes) in the button bar slide in a picker column of two pages of six thumbnails; a
// picked item flies onto the girl and replaces what she wore, and she or a burst of
// hearts reacts. No goal and no level-end panel: next leads on to the stage, and the
// capture button takes photos once the first item is picked.

#include <array>
#include <string>

#include "levels/frame/SceneFrame.h"

class GamePlaySceneDressUp : public SceneFrame {
public:
    static constexpr int kCategories = 5;
    static constexpr int kPages = 2;
    static constexpr int kSlots = 6;
    static constexpr int kShoes = 4;

    GamePlaySceneDressUp();

    static GamePlaySceneDressUp* create();
    static loom::Scene* createScene();

    // What tests read.
    loom::Node* girl() const { return girl_; }
    loom::Sprite* slot(int category) const;
    loom::Sprite* leftShoe() const { return leftShoe_; }
    loom::Node* buttonBar() const { return buttonBar_; }
    loom::Timeline* rootTimeline() const { return rootTimeline_; }
    loom::Timeline* girlTimeline() const { return girlTimeline_; }
    loom::Timeline* heartsTimeline() const { return heartsTimeline_; }
    loom::ParticleSystem* explosion() const { return explosion_; }

protected:
    void buildContent() override;
    void finishContent() override;
    void intro() override;
    bool refusesTouch() override { return finished_; }
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void hideForCapture() override;
    void showAfterCapture() override;
    void itemLanded(int category, const std::string& image, loom::Node* target, int index) override;

private:
    void createParticles();
    void loadRoot();
    void loadHearts();
    void loadGirl();
    void lookUpSlots();
    void buildGrid();
    void buttonsAndBreathing();
    void wearShoes(int index);
    void react(int category);

    loom::Node* root_ = nullptr;
    loom::Timeline* rootTimeline_ = nullptr;
    loom::Node* heart_ = nullptr;
    loom::Timeline* heartsTimeline_ = nullptr;
    loom::Node* girl_ = nullptr;
    loom::Timeline* girlTimeline_ = nullptr;
    loom::Node* buttonBar_ = nullptr;
    std::array<loom::Sprite*, kCategories> slots_{};
    loom::Sprite* leftShoe_ = nullptr;

    loom::ParticleSystem* explosion_ = nullptr;
    loom::ParticleSystem* trail_ = nullptr;
    loom::ParticleSystem* sparkle_ = nullptr;

    // Tested at every touch-down; nothing in this free screen ever finishes it.
    bool finished_ = false;
};
