#pragma once
// The level map: ten huts along a trail, one per level, drifting clouds, and a
// highlight on the hut of the level the player is expected to play next. Any hut
// starts its level; the stored "cLevel" only chooses the highlight.

#include <array>

#include "levels/frame/SceneFrame.h"

namespace loom {
class ParticleSystem;
class Timeline;
}  // namespace loom

class GamePlaySceneSelection : public SceneFrame {
public:
    static constexpr int kHuts = 10;

    GamePlaySceneSelection();

    static GamePlaySceneSelection* create();
    static loom::Scene* createScene();

    // Huts react once the intro has finished.
    bool isReady() const { return ready_; }
    loom::Node* hut(int i) const { return i >= 0 && i < kHuts ? huts_[i] : nullptr; }
    loom::Timeline* rootTimeline() const { return rootTimeline_; }

protected:
    void buildContent() override;
    void finishContent() override;
    void enterContent() override;
    void intro() override;

    void touchFeedback(loom::Vec2 at) override;
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;

private:
    void lookUpNodes();
    void highlightStoredLevel();
    int hutAt(const loom::Touch& touch) const;
    void startLevel(int hut);

    bool ready_ = false;
    int selected_ = -1;
    loom::Node* root_ = nullptr;
    loom::Timeline* rootTimeline_ = nullptr;
    loom::ParticleSystem* trail_ = nullptr;
    loom::ParticleSystem* click_ = nullptr;
    loom::Node* dumy_ = nullptr;
    loom::Node* touchLoc_ = nullptr;
    loom::Node* indication_ = nullptr;
    loom::Node* clouds_ = nullptr;
    std::array<loom::Node*, kHuts> huts_{};
};
