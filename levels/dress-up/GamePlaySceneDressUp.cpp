#include "levels/dress-up/GamePlaySceneDressUp.h"

#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/stage/GamePlaySceneStage.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

constexpr const char* kRootTree = "Dressup.csb";
constexpr const char* kGirlFile = "char_Dressup.csb";
constexpr const char* kHeartsFile = "hearts.csb";

// What each category dresses, under "girl": purse, top, skirt, hair and the right shoe.
// Two nodes are called "Bone_6" (one in each leg), so the shoes go by their full paths.
constexpr std::array<const char*, GamePlaySceneDressUp::kCategories> kSlotPaths{
    "center/uBody/rightArmB1/rightArmB2/PurseB/purse", "center/uBody/dressB/upper_dress", "center/dBody/lower_dress",
    "center/uBody/Bone_2/haar", "center/dBody/Bone_5/Bone_6/right_shoe"};
constexpr const char* kLeftShoePath = "center/dBody/Bone_5_0/Bone_6/left_shoe";

// Her reaction when the draw is 1 (0 is the hearts, 2 nothing): the purse, the top and
// the hair make her wave, the skirt twirls, the shoes tap.
constexpr std::array<const char*, GamePlaySceneDressUp::kCategories> kGirlReaction{"ani_2", "ani_2", "ani_1",
                                                                                   "ani_2", "ani_0"};

// The picker column's six rows, in its own space, the top one first.
const std::vector<Vec2> kSlotPositions{{55, 564}, {55, 468}, {55, 372}, {55, 282}, {55, 186}, {55, 93}};
constexpr int kThumbnailZ = 3;
constexpr float kThumbnailScale = 0.8f;

// After the voice-over: she comes in a second later, and 1.6666 s after that the
// buttons start bouncing and she breathes.
constexpr double kComesIn = 1.0;
constexpr double kButtonsBounce = 1.6666;

FrameValues dressUpValues() {
    FrameValues v = FrameValues::forLevel(9, &GamePlaySceneStage::createScene);
    v.captureHidden = false;
    v.afterPhoto = AfterPhoto::Resume;
    v.flightStartScale = 0.5f;
    v.flightEndScale = 0.5f;
    return v;
}

std::string basePath(int category) { return "DressUp/item_" + std::to_string(category) + "/"; }

}  // namespace

GamePlaySceneDressUp::GamePlaySceneDressUp() : SceneFrame(dressUpValues()) {}

GamePlaySceneDressUp* GamePlaySceneDressUp::create() { return createScreen<GamePlaySceneDressUp>(); }

Scene* GamePlaySceneDressUp::createScene() { return createScreenScene<GamePlaySceneDressUp>(); }

Sprite* GamePlaySceneDressUp::slot(int category) const {
    return category >= 0 && category < kCategories ? slots_[category] : nullptr;
}

// --- building the dressing room ---------------------------------------------------------

void GamePlaySceneDressUp::buildContent() {
    finished_ = false;
    createParticles();
    loadRoot();
    loadHearts();
    loadGirl();
}

void GamePlaySceneDressUp::createParticles() {
    explosion_ = addParticles("particles/explosion_1.plist");
    trail_ = addParticles("particles/moveParticle.plist");
    sparkle_ = addParticles("particles/dressSparkle.plist");
    setFlightEffects(trail_, sparkle_);
}

void GamePlaySceneDressUp::loadRoot() {
    const LoadedRoot root = loadLevelRoot(kRootTree);
    root_ = root.tree;
    rootTimeline_ = root.timeline;
}

void GamePlaySceneDressUp::loadHearts() {
    heart_ = pieceAt(root_, "heart");
    heartsTimeline_ = attachTimeline(heart_, kHeartsFile);
}

void GamePlaySceneDressUp::loadGirl() {
    girl_ = pieceAt(root_, "girl");
    girlTimeline_ = attachTimeline(girl_, kGirlFile);
}

void GamePlaySceneDressUp::finishContent() {
    buttonBar_ = pieceAt(root_, "btn_grid");
    lookUpSlots();
    buildGrid();
}

void GamePlaySceneDressUp::lookUpSlots() {
    for (int c = 0; c < kCategories; ++c) slots_[c] = spritePiece(girl_, kSlotPaths[c]);
    leftShoe_ = spritePiece(girl_, kLeftShoePath);
}

void GamePlaySceneDressUp::buildGrid() {
    ItemGrid& grid = makeGrid();
    Node* picker = pieceAt(root_, "grid");
    grid.setPicker(picker, pieceAt(picker, "arrowup"), pieceAt(picker, "arrowDown"));
    // The buttons sit in the bar: the grid tests them in the layer's space.
    for (int c = 0; c < kCategories; ++c) {
        grid.addCategory(pieceAt(buttonBar_, "btn_" + std::to_string(c)), basePath(c), slots_[c]);
    }
    grid.setPaging(kPages, kSlots);
    grid.setRootTimeline(rootTimeline_);
    grid.fillThumbnails(
        [](int category, int item) { return basePath(category) + "small/" + std::to_string(item) + ".png"; },
        kSlotPositions, kThumbnailZ, kThumbnailScale);
}

// --- the intro ----------------------------------------------------------------------------

void GamePlaySceneDressUp::intro() {
    steps()
        .after(kComesIn)
        .then([this] {
            rootTimeline_->play("inComing", false);
            playEffect("jump_0.mp3");
        })
        .after(kButtonsBounce)
        .then([this] { buttonsAndBreathing(); })
        .run();
}

void GamePlaySceneDressUp::buttonsAndBreathing() {
    // A category opened in the moment between the gate opening and this step keeps its
    // picker: "btns" on the same timeline would cut its "gridIn" half way.
    if (!itemGrid()->everOpened()) rootTimeline_->play("btns", true);
    girlTimeline_->play("breathing", true);
}

// --- touches --------------------------------------------------------------------------------

bool GamePlaySceneDressUp::ownTouchBegan(const Touch& touch, Vec2 at) { return pickerTouch(touch, at); }

// --- the photo ------------------------------------------------------------------------------

void GamePlaySceneDressUp::hideForCapture() {
    SceneFrame::hideForCapture();
    buttonBar_->setVisible(false);
}

void GamePlaySceneDressUp::showAfterCapture() {
    SceneFrame::showAfterCapture();
    buttonBar_->setVisible(true);
}

// --- an item lands on her -----------------------------------------------------------------

void GamePlaySceneDressUp::itemLanded(int category, const std::string& image, Node* target, int index) {
    playEffect("dress-up/ex_" + std::to_string(Random::next() % 4) + ".mp3");
    // The slot shows (the purse from now on) with the item on it.
    SceneFrame::itemLanded(category, image, target, index);
    explosion_->restart();
    if (category == kShoes) wearShoes(index);
    react(category);
}

void GamePlaySceneDressUp::wearShoes(int index) {
    // The left shoe of the same pair: the landing flight's own index.
    leftShoe_->setVisible(true);
    leftShoe_->setTexture(basePath(kShoes) + "left_shoe/" + std::to_string(index) + ".png");
}

void GamePlaySceneDressUp::react(int category) {
    switch (Random::next() % 3) {
        case 0:
            heartsTimeline_->play("ani", false);
            break;
        case 1:
            girlTimeline_->play(kGirlReaction[category], false);
            break;
        default:
            break;
    }
}
