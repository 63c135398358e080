#include "levels/make-up/GamePlaySceneMakeUp.h"

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/dress-up/GamePlaySceneDressUp.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

constexpr const char* kRootTree = "MakeUp.csb";
constexpr const char* kGirlFile = "char_MakeUp.csb";

// The face pieces the categories paint, under "girl": blush, lipstick, lenses, eye
// shadow and eyelids, in the order of the category buttons.
constexpr const char* kFace = "center/uBody/faceB/";
constexpr std::array<const char*, GamePlaySceneMakeUp::kCategories> kTargets{
    "chiks", "lips", "lensB/lense", "eye_shade/eye_color", "eye_shade/palak"};
// The blush, the eye colour and the eyelids only show once she wears them.
constexpr std::array<int, 3> kHiddenAtStart{0, 3, 4};

// The picker column's six rows, in its own space, the top one first.
const std::vector<Vec2> kSlotPositions{{90, 564}, {90, 468}, {90, 372}, {90, 282}, {90, 186}, {90, 93}};
constexpr int kThumbnailZ = 3;
constexpr float kThumbnailScale = 0.8f;

// After the voice-over: the girl comes in a second later; the intro ends 0.66 s after.
constexpr double kComesIn = 1.0;
constexpr double kIntroEnds = 0.66;

FrameValues makeUpValues() {
    FrameValues v = FrameValues::forLevel(8, &GamePlaySceneDressUp::createScene);
    v.captureHidden = false;
    v.afterPhoto = AfterPhoto::Resume;
    v.flightStartScale = 0.5f;
    v.flightEndScale = 0.5f;
    return v;
}

std::string basePath(int category) { return "Makeup/item_" + std::to_string(category) + "/"; }

}  // namespace

GamePlaySceneMakeUp::GamePlaySceneMakeUp() : SceneFrame(makeUpValues()) {}

GamePlaySceneMakeUp* GamePlaySceneMakeUp::create() { return createScreen<GamePlaySceneMakeUp>(); }

Scene* GamePlaySceneMakeUp::createScene() { return createScreenScene<GamePlaySceneMakeUp>(); }

Sprite* GamePlaySceneMakeUp::faceTarget(int category) const {
    return category >= 0 && category < kCategories ? targets_[category] : nullptr;
}

// --- building the make-up table ---------------------------------------------------------

void GamePlaySceneMakeUp::buildContent() {
    createParticles();
    loadRoot();
    loadGirl();
}

void GamePlaySceneMakeUp::createParticles() {
    explosion_ = addParticles("particles/explosion_1.plist");
    trail_ = addParticles("particles/moveParticle.plist");
    sparkle_ = addParticles("particles/dressSparkle.plist");
    setFlightEffects(trail_, sparkle_);
}

void GamePlaySceneMakeUp::loadRoot() {
    const LoadedRoot root = loadLevelRoot(kRootTree);
    root_ = root.tree;
    rootTimeline_ = root.timeline;
}

void GamePlaySceneMakeUp::loadGirl() {
    girl_ = loadCharacter(root_, "girl", kGirlFile);
}

void GamePlaySceneMakeUp::finishContent() {
    lookUpFaceTargets();
    buildGrid();
    hideHiddenTargets();
}

void GamePlaySceneMakeUp::lookUpFaceTargets() {
    for (int c = 0; c < kCategories; ++c) targets_[c] = spritePiece(girl_.node, std::string(kFace) + kTargets[c]);
}

void GamePlaySceneMakeUp::buildGrid() {
    ItemGrid& grid = makeGrid();
    Node* picker = pieceAt(root_, "grid");
    grid.setPicker(picker, pieceAt(picker, "arrowup"), pieceAt(picker, "arrowDown"));
    for (int c = 0; c < kCategories; ++c) {
        grid.addCategory(pieceAt(root_, "btn_" + std::to_string(c)), basePath(c), targets_[c]);
    }
    grid.setPaging(kPages, kSlots);
    grid.setRootTimeline(rootTimeline_);
    grid.fillThumbnails(
        [](int category, int item) { return basePath(category) + "small/" + std::to_string(item) + ".png"; },
        kSlotPositions, kThumbnailZ, kThumbnailScale);
}

void GamePlaySceneMakeUp::hideHiddenTargets() {
    for (int c : kHiddenAtStart) targets_[c]->setVisible(false);
}

// --- the intro ----------------------------------------------------------------------------

void GamePlaySceneMakeUp::intro() {
    steps()
        .after(kComesIn)
        .then([this] {
            rootTimeline_->play("inComing", false);
            playEffect("jump_0.mp3");
        })
        .after(kIntroEnds)
        .run();
}

// --- touches --------------------------------------------------------------------------------

bool GamePlaySceneMakeUp::ownTouchBegan(const Touch& touch, Vec2 at) { return pickerTouch(touch, at); }

// --- an item lands on her face --------------------------------------------------------------

void GamePlaySceneMakeUp::itemLanded(int category, const std::string& image, Node* target, int index) {
    playEffect("dress-up/ex_" + std::to_string(Random::next() % 4) + ".mp3");
    // The piece shows (blush, eye colour and eyelids from now on) with the item on it.
    SceneFrame::itemLanded(category, image, target, index);
    explosion_->restart();
    girlReacts();
}

void GamePlaySceneMakeUp::girlReacts() {
    // On the action timeline: "breathing" goes on looping on the idle one.
    girl_.action->play("ani_" + std::to_string(Random::next() % 2), false);
}
