#pragma once
// Level 10, the stage party and the end of the day: decorate the stage from the item
// grid (a vase, a carpet, the door and a garland, six items each), put the rings on the
// boy's and the girl's hands, fill three balloons, cut the cake and serve the food, and
// open the gift. The gift ends the game: the game-end panel comes up and lends the level
// its photo button, and the photo leads to the photo scene.
//
// A fixed chain of taps and two drags: each step is unlocked by a timed chain at the
// end of the one before, and only the object of the current step reacts to touch.

#include <array>
#include <functional>
#include <string>

#include "levels/frame/SceneFrame.h"

class GamePlaySceneStage : public SceneFrame {
public:
    static constexpr int kCategories = 4;
    static constexpr int kItems = 6;
    static constexpr int kRings = 2;
    static constexpr int kBalloons = 3;
    // The food and the gift, in the order they are served.
    enum Dish { kSpoon, kCake, kSandwich, kBurger, kOrange, kGift, kDishes };

    GamePlaySceneStage();

    static GamePlaySceneStage* create();
    static loom::Scene* createScene();

    // What the level is waiting for (tests read it).
    bool decorationDone() const { return decorationDone_; }
    bool ringReady(int k) const { return k >= 0 && k < kRings && ringReady_[k]; }
    bool ringDragging(int k) const { return k >= 0 && k < kRings && ringDragging_[k]; }
    bool balloonReady(int n) const { return n >= 0 && n < kBalloons && balloonReady_[n]; }
    bool dishReady(Dish d) const { return d >= 0 && d < kDishes && dishReady_[d]; }
    const std::string& lastAppliedPath() const { return lastApplied_; }
    loom::Node* ring(int k) const { return k >= 0 && k < kRings ? rings_[k] : nullptr; }
    loom::Node* decorationTarget(int category) const;
    loom::Node* tick() const { return tick_; }

    // Where each ring rests on its tray, in the space of "ringBg".
    static loom::Vec2 ringRest(int k);

protected:
    void buildContent() override;
    void finishContent() override;
    void enterContent() override;
    void intro() override;

    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;

    void itemPicked(int category, const ItemGrid::Pick& picked) override;
    void itemLanded(int category, const std::string& image, loom::Node* target, int index) override;
    void flightSettled(int category, const std::string& image, loom::Node* target, int index) override;

private:
    // The food and the gift: what a tap on each does at once; its chain goes on from there.
    struct DishStep {
        const char* node;
        const char* animation;
        const char* sound;  // null: none at once
        void (GamePlaySceneStage::*chain)();
    };
    static const std::array<DishStep, kDishes>& dishSteps();

    void createParticles();
    void loadStage();
    void setUpDecoration();
    void lookUpPieces();
    void loadCouple();

    // Touch-down, in the level's order after the frame's buttons.
    void touchCategories(loom::Vec2 at);
    void touchTick(const loom::Touch& touch);
    void touchThumbnails(const loom::Touch& touch);
    void touchRings(const loom::Touch& touch);
    void touchBalloonMachine(loom::Vec2 at);
    void touchDishes(loom::Vec2 at);

    // The steps and what they unlock.
    void decorationFinished();
    void putRingOn(int k);
    void boyWearsRing();
    void girlWearsRing();
    void fillBalloon(int n);
    void balloonsFilled();
    void serve(Dish dish);
    void afterSpoon();
    void afterCake();
    void afterSandwich();
    void afterBurger();
    void afterOrange();
    void afterGift();
    // The eater's bite `bite` s after the tap, and 1 s later back to breathing and the
    // next dish ready (or whatever `then` does).
    void eat(loom::Timeline* eater, double bite, const char* sound, const std::function<void()>& then);
    void dishComes(Dish dish, const char* animation);
    void showBalloonHand();

    // The stage (owned by the scene graph).
    loom::Node* stage_ = nullptr;
    loom::Timeline* stageTimeline_ = nullptr;
    // She eats and breathes on her idle timeline; her action timeline only runs beside it.
    Character girl_;
    loom::Node* boy_ = nullptr;
    loom::Timeline* boyTimeline_ = nullptr;
    std::array<loom::Node*, kCategories> buttons_{};
    std::array<loom::Node*, kCategories> targets_{};
    loom::Node* grid_ = nullptr;
    loom::Node* tick_ = nullptr;
    loom::Node* ringBg_ = nullptr;
    std::array<loom::Node*, kRings> rings_{};
    std::array<loom::Node*, kRings> handRings_{};
    std::array<loom::ParticleSystem*, kRings> handSparkles_{};
    std::array<loom::Node*, kRings> ringHints_{};
    loom::Node* rect_ = nullptr;
    loom::Node* balloonMachine_ = nullptr;
    loom::Node* balloonHand_ = nullptr;
    std::array<loom::Node*, kDishes> dishes_{};
    loom::Node* handGift_ = nullptr;

    // Progress.
    std::string lastApplied_;
    bool decorationDone_ = false;
    std::array<bool, kRings> ringReady_{};
    std::array<bool, kRings> ringDragging_{};
    std::array<bool, kBalloons> balloonReady_{};
    bool balloonHandShaking_ = false;
    std::array<bool, kDishes> dishReady_{};
};
