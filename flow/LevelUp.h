#pragma once
// The panel that pops up over a finished level: eight reward pictures around a big
// one, a congratulation, and buttons to replay the level, go on to the next or return
// to the level map. It also starts a level by its number and records where the level
// map points next.

#include <array>

#include "engine/input/event_listener.h"
#include "shell/Animations.h"
#include "shell/Music.h"

namespace loom {
class Menu;
class Sprite;
class Timeline;
}  // namespace loom

class LevelUp : public Animations, public Music {
public:
    static constexpr int kRewards = 8;

    // The menu is accepted and not used (the levels pass none).
    static LevelUp* createLevelUp(loom::Menu* menu, loom::Node* owner, int level);
    static LevelUp* create(loom::Menu* menu, loom::Node* owner, int level);
    ~LevelUp() override;

    // A reward index 0-7 not drawn before; -1 once all eight are drawn.
    int generateN();
    loom::Node* getCaptureBtn() const { return capture_; }
    // Writes where the level map points next and starts level n (1-10); any other
    // number is written as it is and starts nothing.
    void runSceneNumber(unsigned n);
    static bool startsScene(unsigned n) { return n >= 1 && n <= 10; }

    // The entry sequences: levels 1 to 7, and the end of the game after level 10.
    void showLevelEnd();
    void showGameEnd();

    bool onTouchBegan(const loom::Touch& touch);
    void onEntryFinished() override;

    bool isActive() const { return active_; }
    int level() const { return level_; }
    loom::Node* owner() const { return owner_; }
    loom::Node* panelRoot() const { return root_; }
    loom::Timeline* panelTimeline() const { return timeline_; }
    loom::Sprite* bigReward() const { return bigReward_; }
    loom::Sprite* rewardItem(int i) const { return i >= 0 && i < kRewards ? circle_[i] : nullptr; }
    loom::Node* homeButton() const { return home_; }
    loom::Node* nextButton() const { return next_; }
    loom::Node* replayButton() const { return replay_; }

protected:
    virtual bool init(loom::Menu* menu, loom::Node* owner, int level);

private:
    void lookUpNodes();
    void dealRewards();
    void show(const char* animation);
    void startLevel(unsigned n);
    void leaveOwner();
    bool hits(loom::Node* button, loom::Vec2 world) const;

    loom::Node* owner_ = nullptr;
    int level_ = 0;
    loom::Ref<loom::TouchListener> listener_;
    bool active_ = false;
    loom::Node* root_ = nullptr;
    loom::Timeline* timeline_ = nullptr;
    loom::Sprite* bigReward_ = nullptr;
    std::array<loom::Sprite*, kRewards> circle_{};
    std::array<bool, kRewards> drawn_{};
    loom::Node* home_ = nullptr;
    loom::Node* next_ = nullptr;
    loom::Node* replay_ = nullptr;
    loom::Node* capture_ = nullptr;
};
