#pragma once
// Level 5: the jewellery workshop. Stamp a crown at the machine (three presses), spray
// it gold, cut a stone and glue it, drag the big stone onto the crown; then decorate the
// crown, a bracelet and a necklace from the picker, thread four stones onto the
// bracelet, close its lock and tap the tick for the level-end panel.
//
// The crown is a fixed chain of armed tools: each is armed by a timed chain at the end
// of the one before. The picker's category buttons work whenever they are on screen.

#include <array>
#include <string>
#include <vector>

#include "levels/frame/ItemGrid.h"
#include "levels/frame/SceneFrame.h"

namespace loom {
class ParticleSystem;
class Sprite;
class Timeline;
}  // namespace loom

class GamePlaySceneJeweleryMaking : public SceneFrame {
public:
    // The crown's tools in the order they are armed; the big stone comes after the glue.
    enum Tool { Machine0, Machine1, Machine2, Spray, Cutter, Glue, kTools };
    static constexpr int kCategories = 9;
    static constexpr int kPages = 2;
    static constexpr int kSlots = 3;
    static constexpr int kStones = 4;
    static constexpr int kBracelet = 4;

    GamePlaySceneJeweleryMaking();
    static GamePlaySceneJeweleryMaking* create();
    static loom::Scene* createScene();

    // What the level is waiting for (tests read it).
    bool isFinished() const { return finished_; }
    bool isArmed(Tool tool) const { return tool >= 0 && tool < kTools && armed_[tool]; }
    bool bigStoneArmed() const { return bigStoneArmed_; }
    bool bigStoneDragging() const { return bigStoneDragging_; }
    bool colourPending() const { return colourPending_; }
    int braceletColour() const { return colour_; }
    bool firstDonePending() const { return firstDonePending_; }
    bool secondDonePending() const { return secondDonePending_; }
    bool stoneAvailable(int k) const { return k >= 0 && k < kStones && stoneAvailable_[k]; }
    bool stoneDragging(int k) const { return k >= 0 && k < kStones && stoneDragging_[k]; }
    bool stonePlaced(int k) const { return k >= 0 && k < kStones && stonePlaced_[k]; }
    bool lockArmed() const { return lockArmed_; }
    const std::string& lastApplied() const { return lastApplied_; }
    loom::Node* tick() const { return tick_; }

protected:
    void buildContent() override;
    void finishContent() override;
    void intro() override;

    bool refusesTouch() override;
    bool ownTouchBegan(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchMoved(const loom::Touch& touch, loom::Vec2 at) override;
    void ownTouchEnded(const loom::Touch& touch, loom::Vec2 at) override;
    void itemLanded(int category, const std::string& image, loom::Node* target, int index) override;
    void itemPicked(int category, const ItemGrid::Pick& picked) override;

private:
    // --- building ---------------------------------------------------------------------
    void resetState();
    void createParticles();
    void loadWorkshop();
    void lookUpPicker();
    void loadGirl();
    void fillPicker();
    void lookUpPieces();

    // --- touch-down, in the level's order ---------------------------------------------
    void useTool(Tool tool, loom::Vec2 at);
    void toolDone(Tool tool);
    // Arms what comes after the finished tool, with its hint.
    void arm(Tool finished);
    void armBigStone();
    void grabBigStone(const loom::Touch& touch, loom::Vec2 at);
    void pressCategories(loom::Vec2 at);
    void moveBraceletButton();
    // The arrows end the touch's handling, unclaimed.
    bool flipUp(const loom::Touch& touch);
    bool flipDown(const loom::Touch& touch);
    void tapDone(const loom::Touch& touch);
    void pickItem(const loom::Touch& touch);
    void chooseColour(int n);
    void applyBand(loom::Sprite* thumbnail, int n);
    void tapTick(loom::Vec2 at);
    void grabStones(const loom::Touch& touch, loom::Vec2 at);
    void closeLock(loom::Vec2 at);
    void finale();

    // --- touch-move and touch-up --------------------------------------------------------
    void dragBigStone(const loom::Touch& touch);
    void joinBigStone();
    void dragStone(int k, const loom::Touch& touch);
    void placeStone(int k);
    void braceletComplete();
    void dropBigStone();
    void dropStone(int k);

    // --- shared bits -----------------------------------------------------------------------
    // A chain whose steps do nothing once the level is finished (or leaving).
    Steps chain();
    void successChord(const std::string& first);
    void expression();
    void showTick();
    static std::string stonesSound(int n);

    // Nodes of the workshop (owned by the scene graph).
    loom::Node* tree_ = nullptr;
    loom::Timeline* main_ = nullptr;
    Character girl_;
    std::array<loom::Node*, kTools> toolNode_{};
    loom::Node* stoneCircle_ = nullptr;
    loom::Node* cut_ = nullptr;
    loom::Node* dummyRect_ = nullptr;
    loom::Sprite* handP_ = nullptr;
    loom::Node* crown_ = nullptr;
    loom::Node* crownStone_ = nullptr;
    loom::Node* braceletBack_ = nullptr;
    loom::Node* braceletGrid_ = nullptr;
    std::array<loom::Sprite*, kStones> stonePlace_{};
    std::array<loom::Node*, kStones> stone_{};
    loom::Node* lockBg_ = nullptr;
    loom::Node* strip_ = nullptr;
    loom::Node* lockParticle_ = nullptr;
    loom::Sprite* handLock_ = nullptr;
    loom::Node* grid_ = nullptr;
    loom::Node* up_ = nullptr;
    loom::Node* down_ = nullptr;
    loom::Node* done_ = nullptr;
    std::array<loom::Node*, kCategories> buttons_{};
    std::array<loom::Node*, kCategories> targets_{};
    std::array<std::string, kCategories> basePaths_{};
    loom::Node* tick_ = nullptr;

    // Particles of the level.
    loom::ParticleSystem* heartFall_ = nullptr;

    // Progress.
    bool finished_ = false;
    std::array<bool, kTools> armed_{};
    bool bigStoneArmed_ = false;
    bool bigStoneDragging_ = false;
    bool colourPending_ = true;
    int colour_ = 0;
    bool firstDonePending_ = true;
    bool secondDonePending_ = false;
    std::array<bool, kStones> stoneAvailable_{};
    std::array<bool, kStones> stoneDragging_{};
    std::array<bool, kStones> stonePlaced_{};
    bool lockArmed_ = false;
    std::string lastApplied_;
    // Where button 4 rests once the buttons have come in; its press sets it 100 points left.
    loom::Vec2 braceletButtonHome_;
    bool braceletButtonHomeKnown_ = false;
};
