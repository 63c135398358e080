#include "flow/LevelUp.h"

#include <algorithm>
#include <string>

#include "app/Settings.h"
#include "engine/core/random.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/sprite.h"
#include "flow/GamePlaySceneSelection.h"
#include "levels/cleaning/GamePlaySceneCleaning.h"
#include "levels/dress-up/GamePlaySceneDressUp.h"
#include "levels/frame/SceneFrame.h"
#include "levels/frame/Steps.h"
#include "levels/hair-style/GamePlaySceneHairStyle.h"
#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"
#include "levels/make-up/GamePlaySceneMakeUp.h"
#include "levels/spa/GamePlaySceneSpa.h"
#include "levels/stage/GamePlaySceneStage.h"
#include "levels/stitching-b/GamePlaySceneStitchingB.h"
#include "levels/stitching/GamePlaySceneStitching.h"
#include "levels/wake-up/GamePlaySceneWakeUp.h"

using namespace loom;

namespace {

constexpr const char* kPanelTree = "sceneEnd_0.csb";
constexpr int kLastLevel = 10;

// Level n starts its scene and points the level map at the level after it (the first
// again after the last).
struct LevelStart {
    int pointsAt;
    Scene* (*scene)();
};
const std::array<LevelStart, 10> kLevels{{
    {1, &GamePlaySceneWakeUp::createScene},
    {2, &GamePlaySceneCleaning::createScene},
    {3, &GamePlaySceneStitching::createScene},
    {4, &GamePlaySceneStitchingB::createScene},
    {5, &GamePlaySceneJeweleryMaking::createScene},
    {6, &GamePlaySceneSpa::createScene},
    {7, &GamePlaySceneHairStyle::createScene},
    {8, &GamePlaySceneMakeUp::createScene},
    {9, &GamePlaySceneDressUp::createScene},
    {0, &GamePlaySceneStage::createScene},
}};

Sprite* spriteAt(Node* from, const char* path) { return from ? dynamic_cast<Sprite*>(from->nodeAt(path)) : nullptr; }

}  // namespace

LevelUp* LevelUp::createLevelUp(Menu* menu, Node* owner, int level) { return create(menu, owner, level); }

LevelUp* LevelUp::create(Menu* menu, Node* owner, int level) {
    auto* panel = new LevelUp();
    if (!panel->init(menu, owner, level)) {
        panel->release();
        return nullptr;
    }
    return autoreleased(panel);
}

LevelUp::~LevelUp() = default;

bool LevelUp::init(Menu*, Node* owner, int level) {
    owner_ = owner;
    level_ = level;
    listener_ = make<TouchListener>();
    listener_->setSwallowTouches(true);
    listener_->onBegan = [this](const Touch& t) { return onTouchBegan(t); };
    EventDispatcher::instance().addListener(listener_.get(), this);
    active_ = false;

    root_ = NodeTree::load(kPanelTree);
    timeline_ = Timeline::create(kPanelTree);
    root_->run(timeline_);
    addChild(root_);
    drawn_.fill(false);
    lookUpNodes();
    dealRewards();
    return true;
}

void LevelUp::lookUpNodes() {
    bigReward_ = spriteAt(root_, "rItem");
    for (int i = 0; i < kRewards; ++i) circle_[i] = spriteAt(root_, ("bg/circle/item_" + std::to_string(i)).c_str());
    home_ = root_->nodeAt("home");
    next_ = root_->nodeAt("next_btn");
    replay_ = root_->nodeAt("replay");
    capture_ = root_->nodeAt("capture");
}

void LevelUp::dealRewards() {
    // The eight pictures in a random order round the circle; the big one is item 0's.
    for (int i = 0; i < kRewards; ++i) {
        int g = generateN();
        if (i == 0 && bigReward_) bigReward_->setTexture("scenes/reward/bItem_" + std::to_string(g) + ".png");
        if (circle_[i]) circle_[i]->setTexture("scenes/reward/Item_" + std::to_string(g) + ".png");
    }
}

int LevelUp::generateN() {
    // Draws first, then looks whether anything is left: the ninth call still takes one
    // number from the random stream.
    for (;;) {
        int i = static_cast<int>(Random::next() % kRewards);
        if (!drawn_[i]) {
            drawn_[i] = true;
            return i;
        }
        if (std::all_of(drawn_.begin(), drawn_.end(), [](bool d) { return d; })) return -1;
    }
}

void LevelUp::showLevelEnd() { show("popInLevel"); }

void LevelUp::showGameEnd() {
    // After the last level there is no next one to offer.
    if (next_) {
        next_->stopActions();
        next_->setScale(0.0f);
        next_->setVisible(false);
    }
    show("popInGame");
}

void LevelUp::show(const char* animation) {
    Steps(this)
        .then([this, animation] { timeline_->play(animation, false); })
        .after(0.3)
        .then([this] { playEffect("congratulation.mp3", false); })
        .after(2.0)
        .then([this] { active_ = true; })
        .run();
}

void LevelUp::onEntryFinished() {
    // Nothing of the panel's own waits for the end of an entry transition.
    Animations::onEntryFinished();
}

bool LevelUp::hits(Node* button, Vec2 world) const {
    if (!button || !button->parent()) return false;
    return button->parent()->nodeToWorld().applyRect(button->boundingBox()).containsPoint(world);
}

bool LevelUp::onTouchBegan(const Touch& touch) {
    // Until the entry sequence has finished touches fall through to the level.
    if (!active_) return false;
    // Nor while a capture holds the scene-touch gate: nothing may change the scene then.
    if (!isSceneTouchEnable()) return false;
    Vec2 at = touch.location;
    playEffect("sounds/selection.mp3", false);
    if (hits(home_, at)) {
        leaveOwner();
        settings::cLevel.set(level_ == kLastLevel ? 0 : level_);
        runScene(GamePlaySceneSelection::createScene());
    } else if (hits(replay_, at)) {
        startLevel(static_cast<unsigned>(level_));
    } else if (level_ != kLastLevel && hits(next_, at)) {
        startLevel(static_cast<unsigned>(level_ + 1));
    }
    // Never claimed: the touch goes on to the level below (level 10's photo button).
    return false;
}

void LevelUp::startLevel(unsigned n) {
    // A press that starts nothing keeps the panel's touches.
    if (startsScene(n)) leaveOwner();
    runSceneNumber(n);
}

void LevelUp::leaveOwner() {
    EventDispatcher::instance().removeAllListeners();
    // The level under the panel leaves with it: its pending steps do nothing now.
    if (auto* frame = dynamic_cast<SceneFrame*>(owner_)) frame->markLeaving();
}

void LevelUp::runSceneNumber(unsigned n) {
    if (!startsScene(n)) {
        settings::cLevel.set(static_cast<int>(n));
        return;
    }
    const LevelStart& start = kLevels[n - 1];
    settings::cLevel.set(start.pointsAt);
    runScene(start.scene());
}
