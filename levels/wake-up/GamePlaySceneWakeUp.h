#pragma once
// Level 1: the girl wakes up. Stop the alarm clock, brush her teeth, rinse, feed her
// breakfast (egg, juice, pancake in any order), pick an outfit from the wardrobe and
// answer the phone twice; then the level-end panel.
//
// A fixed chain of steps: each is unlocked by a timed chain at the end of the one
// before, and only the object of the current step reacts to touch.

#include <array>

#include "levels/frame/SceneFrame.h"

class GamePlaySceneWakeUp : public SceneFrame {
public:
    static constexpr int kButtons = 6;
    static constexpr int kOutfits = 4;

    GamePlaySceneWakeUp();

    static GamePlaySceneWakeUp* create();
    static loom::Scene* createScene();

    // What the level is waiting for (tests read it).
    bool isBusy() const { return busy_; }
    bool buttonsIn() const { return buttonsIn_; }
    bool alarmReady() const { return alarmReady_; }
    bool wardrobeReady() const { return wardrobeReady_; }
    bool isActive(int n) const { return n >= 0 && n < kButtons && active_[n]; }
    bool isDragging(int n) const { return n >= 0 && n < kButtons && draggedItem() == n; }
    bool phoneReady(int tap) const { return tap >= 0 && tap < 2 && phoneReady_[tap]; }
    int outfit() const { return outfit_; }
    int currentItem() const { return current_; }
    loom::Node* foam() const { return foam_; }
    loom::Sprite* dragProxy() const { return dumy_; }

protected:
    void buildContent() override;
    void finishContent() override;
    void intro() override;

    bool refusesTouch() override { return busy_; }
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;

private:
    enum class Handled { GoOn, Claimed };

    void createParticles();
    void loadRoom();
    void loadGirl();
    void lookUpRoomPieces();
    void lookUpButtons();

    // Touch-down, in the level's order.
    Handled touchButton(int n, const loom::Touch& touch, loom::Vec2 at);
    void touchPhone(int tap, loom::Vec2 at);
    void changeOutfit(loom::Vec2 at);
    void touchTick(const loom::Touch& touch);
    void stopAlarm(loom::Vec2 at);

    void onStartBrushing();
    void onRinse();
    void pickUp(int n, const loom::Touch& touch, loom::Vec2 at);
    void tapButton(int n, const char* clickAnimation);
    void onFirstCall();
    void onSecondCall();
    void onTick();

    // Touch-move.
    void brushMove(loom::Vec2 at);
    void brushingDone();
    void foodMove(loom::Vec2 at);
    void eat(int n);
    void afterEating(int n);
    void wardrobeOpens();

    void setActive(int n);

    // Nodes of the room (owned by the scene graph).
    loom::Node* roomTree_ = nullptr;
    loom::Timeline* room_ = nullptr;
    loom::ParticleSystem* dressPart_ = nullptr;
    Character girl_;
    loom::Node* dress_ = nullptr;
    loom::Node* dressD_ = nullptr;
    loom::Sprite* outfitUp_ = nullptr;
    loom::Sprite* outfitDown_ = nullptr;
    loom::Node* foam_ = nullptr;
    loom::Sprite* dumy_ = nullptr;
    loom::Node* touchLoc_ = nullptr;
    loom::Timeline* indication_ = nullptr;
    loom::Node* strip_ = nullptr;
    loom::Timeline* stripTimeline_ = nullptr;
    loom::Node* clock_ = nullptr;
    loom::Timeline* wardrobe_ = nullptr;
    loom::Node* tick_ = nullptr;
    loom::Timeline* bed_ = nullptr;
    loom::Node* phone_ = nullptr;
    loom::Timeline* phoneTimeline_ = nullptr;
    std::array<loom::Node*, kButtons> buttons_{};
    std::array<loom::ParticleSystem*, kButtons> buttonGlow_{};

    // Particles of the level.

    // Progress.
    std::array<bool, kButtons> active_{};
    int current_ = 0;
    bool busy_ = false;
    bool buttonsIn_ = false;
    bool alarmReady_ = false;
    bool wardrobeReady_ = false;
    std::array<bool, 2> phoneReady_{};
    int outfit_ = 0;
};
