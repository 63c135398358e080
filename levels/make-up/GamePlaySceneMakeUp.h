#pragma once
// Level 8, make-up: a free screen. Five category buttons (blush, lipstick, lenses, eye
// shadow, eyelids) slide in a picker column of two pages of six thumbnails; a picked
// item flies onto the girl's face and she reacts. No goal and no level-end panel: next
// leads on to level 9, and the capture button takes photos once the first item is picked.

#include <array>
#include <string>

#include "levels/frame/SceneFrame.h"

class GamePlaySceneMakeUp : public SceneFrame {
public:
    static constexpr int kCategories = 5;
    static constexpr int kPages = 2;
    static constexpr int kSlots = 6;

    GamePlaySceneMakeUp();

    static GamePlaySceneMakeUp* create();
    static loom::Scene* createScene();

    // What tests read.
    loom::Node* girl() const { return girl_.node; }
    loom::Sprite* faceTarget(int category) const;
    loom::Timeline* rootTimeline() const { return rootTimeline_; }
    loom::Timeline* girlAction() const { return girl_.action; }
    loom::Timeline* girlIdle() const { return girl_.idle; }
    loom::ParticleSystem* explosion() const { return explosion_; }

protected:
    void buildContent() override;
    void finishContent() override;
    void intro() override;
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void itemLanded(int category, const std::string& image, loom::Node* target, int index) override;

private:
    void createParticles();
    void loadRoot();
    void loadGirl();
    void lookUpFaceTargets();
    void buildGrid();
    void hideHiddenTargets();
    void girlReacts();

    loom::Node* root_ = nullptr;
    loom::Timeline* rootTimeline_ = nullptr;
    Character girl_;
    std::array<loom::Sprite*, kCategories> targets_{};

    loom::ParticleSystem* explosion_ = nullptr;
    loom::ParticleSystem* trail_ = nullptr;
    loom::ParticleSystem* sparkle_ = nullptr;
};
