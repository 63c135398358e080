#include "levels/hair-style/GamePlaySceneHairStyle.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/actions/action.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/make-up/GamePlaySceneMakeUp.h"
#include "shell/ScreenFactory.h"

using namespace loom;

// What a tap tool does when tapped: its working animation on the salon's timeline, the
// sound that loops while it works, and the timed chain that readies the next tool.
struct GamePlaySceneHairStyle::TapStep {
    const char* node;
    // Said before the tool starts working; null for none.
    const char* voice;
    const char* working;
    const char* loopSound;
    void (GamePlaySceneHairStyle::*chain)();
};

// How a drag tool moves: the hand rubs the foam in, the towel dries, a curler is put
// in by the first move that brings it onto her head.
enum class MoveRule { Rub, Dry, Place };

struct GamePlaySceneHairStyle::DragStep {
    // The node that follows the finger.
    const char* node;
    // The node the finger picks it up by (the towel is picked up by its button).
    const char* picked;
    Vec2 rest;
    const char* hint;
    // The stylist's hand shown while the tool is held; null for none.
    const char* hand;
    // The curler left in her hair once this one is placed; null for none.
    const char* curlTool;
    // She closes her eyes while the tool is on her head.
    bool closesEyes;
    MoveRule rule;
};

const GamePlaySceneHairStyle::TapStep GamePlaySceneHairStyle::kTapSteps[kTapTools]{
    {"button0", "sounds/Hair-Styling/speaking/shampoo.mp3", "soapWorking", "sounds/drop_n.mp3",
     &GamePlaySceneHairStyle::shampooWorks},
    {"button2", nullptr, "showerWorking", "sounds/Hair-Styling/hand-shower.wav", &GamePlaySceneHairStyle::showerWorks},
    {"scissor", nullptr, "scissorWorking", "sounds/Hair-Styling/scissor.mp3", &GamePlaySceneHairStyle::scissorsWork},
    {"dryer", nullptr, "dryerWorking", "sounds/Hair-Styling/dryer.mp3", &GamePlaySceneHairStyle::dryerWorks},
};

const GamePlaySceneHairStyle::DragStep GamePlaySceneHairStyle::kDragSteps[kDragTools]{
    {"handRub", "handRub", {311.6f, 681.27f}, "handRubAnim", nullptr, nullptr, true, MoveRule::Rub},
    {"towel", "button1", {298.05f, 91.46f}, "towelAnim", nullptr, nullptr, true, MoveRule::Dry},
    {"roller1", "roller1", {497.24f, 108.12f}, "rollerAnim1", "handRight", "rightCurlTool", false, MoveRule::Place},
    {"roller2", "roller2", {558.26f, 107.26f}, "rollerAnim2", "handLeft", "leftCurlTool", false, MoveRule::Place},
};

namespace {

constexpr const char* kSalonTree = "hairStyle.csb";
constexpr const char* kGirlFile = "char_HairStyle.csb";
// Her hair parts, under the bone that carries them.
const std::string kHairBone = "girl/center/uBody/faceB/hairBone/";

// Seconds between the steps, in the order the level runs.
constexpr double kSoapReady = 2.0;
constexpr double kShampooWorks = 6.66;
constexpr double kHandReady = 1.0;
constexpr double kShowerWorks = 6.66;
constexpr double kRightSideCut = 3.16;
constexpr double kLeftSideCut = 3.8;
constexpr double kCutDone = 4.3;
constexpr double kDryerWorks = 8.0;
constexpr double kToolReturns = 0.5;
constexpr double kScissorsReady = 1.0;
constexpr double kSecondCurler = 1.0;
constexpr double kCurlsSet = 3.0;
constexpr double kGridComes = 0.5;
constexpr double kTickPops = 0.2;
constexpr double kGridLeaves = 0.33;

// The hands shown with the curlers bob sideways from the start.
constexpr float kHandShake = 7.0f;
constexpr float kHandShakeTime = 0.25f;
// Off the right edge: where the rubbing hand goes once the foam is in.
constexpr float kHandGone = 800.0f;
const Vec2 kGridDrop{0.0f, -300.0f};

// "rect"'s opacity is the rubbing and drying counter: rubbing is done when it is below
// 11, drying once it is back to 250.
constexpr int kRubbedIn = 11;
constexpr int kDried = 250;
constexpr int kStrokeSound = 30;

FrameValues hairStyleValues() {
    return FrameValues::forLevel(7, &GamePlaySceneMakeUp::createScene);
}

uint8_t stepOpacity(uint8_t opacity, int by) { return static_cast<uint8_t>(std::clamp(opacity + by, 0, 255)); }

}  // namespace

GamePlaySceneHairStyle::GamePlaySceneHairStyle() : SceneFrame(hairStyleValues()) {}

GamePlaySceneHairStyle* GamePlaySceneHairStyle::create() { return createScreen<GamePlaySceneHairStyle>(); }

Scene* GamePlaySceneHairStyle::createScene() { return createScreenScene<GamePlaySceneHairStyle>(); }

// --- building the salon ----------------------------------------------------------------

void GamePlaySceneHairStyle::buildContent() {
    tapReady_.fill(false);
    dragReady_.fill(false);
    dragging_.fill(false);
    gridActive_ = ending_ = false;
    strokes_ = chosen_ = 0;
    createParticles();
    loadSalon();
    loadGirl();
}

void GamePlaySceneHairStyle::createParticles() {
    addLevelParticles(ParticleOrder::ClickThenChange);
}

void GamePlaySceneHairStyle::loadSalon() {
    const LoadedRoot root = loadLevelRoot(kSalonTree);
    salonTree_ = root.tree;
    salon_ = root.timeline;
}

void GamePlaySceneHairStyle::loadGirl() {
    girl_ = loadCharacter(salonTree_, "girl", kGirlFile);
}

void GamePlaySceneHairStyle::finishContent() {
    lookUpTools();
    grid_ = salonPiece("grid");
    for (int n = 0; n < kDesigns; ++n) cells_[n] = salonPiece("grid/" + std::to_string(n));
    tick_ = salonPiece("grid/tick");
    // The tick pops in with the first design.
    tick_->setScale(0.0f);
}

void GamePlaySceneHairStyle::lookUpTools() {
    rect_ = salonPiece("rect");
    for (int t = 0; t < kTapTools; ++t) tapNodes_[t] = salonPiece(kTapSteps[t].node);
    for (int t = 0; t < kDragTools; ++t) {
        const DragStep& step = kDragSteps[t];
        dragNodes_[t] = salonPiece(step.node);
        pickNodes_[t] = salonPiece(step.picked);
        hands_[t] = step.hand ? salonPiece(step.hand) : nullptr;
    }
}

// --- the intro -------------------------------------------------------------------------

void GamePlaySceneHairStyle::intro() {
    shakeNode(salonPiece("handLeft"), kHandShake, 0.0f, kHandShakeTime);
    shakeNode(salonPiece("handRight"), kHandShake, 0.0f, kHandShakeTime);
    steps()
        .after(kSoapReady)
        .then([this] {
            tapReady_[kShampoo] = true;
            salon_->play("soapAnim", true);
        })
        .run();
}

// --- touch-down --------------------------------------------------------------------------

bool GamePlaySceneHairStyle::ownTouchBegan(const Touch& touch, Vec2 at) {
    tapTool(kShampoo, at);
    pickUp(kHand, touch, at);
    tapTool(kShower, at);
    pickUp(kTowel, touch, at);
    tapTool(kScissors, at);
    tapTool(kDryer, at);
    pickUp(kCurler1, touch, at);
    pickUp(kCurler2, touch, at);
    // The design before the tick: a pick shrinks the tick to nothing, so one touch can
    // never both pick a design and confirm it.
    pickDesign(at);
    confirmDesign(at);
    return true;
}

void GamePlaySceneHairStyle::tapTool(TapTool tool, Vec2 at) {
    if (!tapReady_[tool] || !tapNodes_[tool]->boundingBox().containsPoint(at)) return;
    const TapStep& step = kTapSteps[tool];
    if (step.voice) playEffect(step.voice);
    tapReady_[tool] = false;
    salon_->play(step.working, false);
    playEffect(step.loopSound, true);
    (this->*step.chain)();
}

void GamePlaySceneHairStyle::shampooWorks() {
    steps()
        .after(kShampooWorks)
        .then([this] {
            stopAllEffect();
            salon_->play("handRubCome", false);
        })
        .after(kHandReady)
        .then([this] {
            completion();
            dragReady_[kHand] = true;
            salon_->play("handRubAnim", true);
        })
        .run();
}

void GamePlaySceneHairStyle::showerWorks() {
    girl_.idle->play("whileShower", false);
    // The water washes the foam out and leaves her hair wet.
    hairPiece("bubble")->run(new FadeTo(kShowerWorks, 0));
    hairPiece("drop")->run(new FadeTo(kShowerWorks, 255));
    steps()
        .after(kShowerWorks)
        .then([this] {
            girl_.idle->play("breathig", true);
            stopAllEffect();
            completion();
            dragReady_[kTowel] = true;
            salon_->play("towelAnim", true);
        })
        .run();
}

void GamePlaySceneHairStyle::scissorsWork() {
    hairPiece("hairRight")->run(new FadeTo(kRightSideCut, 0));
    steps()
        .after(kRightSideCut)
        .then([this] { hairPiece("hairLeft")->run(new FadeTo(kLeftSideCut, 0)); })
        .after(kCutDone)
        .then([this] {
            stopAllEffect();
            completion();
            tapReady_[kDryer] = true;
            salon_->play("dryerAnim", true);
        })
        .run();
}

void GamePlaySceneHairStyle::dryerWorks() {
    girl_.idle->play("whileShower", false);
    steps()
        .after(kDryerWorks)
        .then([this] {
            girl_.idle->play("breathig", true);
            girl_.action->play("onCut", false);
            stopAllEffect();
            completion();
            dragReady_[kCurler1] = true;
            salon_->play("rollerAnim1", true);
        })
        .run();
}

void GamePlaySceneHairStyle::pickUp(DragTool tool, const Touch& touch, Vec2 at) {
    if (!dragReady_[tool] || !pickNodes_[tool]->boundingBox().containsPoint(at)) return;
    // One finger holds a tool at a time. Grabbed again on its way back, the tool stays
    // in the hand: both halves of its return are cancelled.
    if (!claimDrag(touch, tool)) return;
    const DragStep& step = kDragSteps[tool];
    // The hint stops where it is; the next animation on the salon starts it again.
    salon_->pause();
    if (step.closesEyes) girl_.idle->play("closeEye", true);
    dragging_[tool] = true;
    if (pickNodes_[tool] != dragNodes_[tool]) {
        pickNodes_[tool]->setVisible(false);
        dragNodes_[tool]->setVisible(true);
    }
    if (hands_[tool]) hands_[tool]->setVisible(true);
}

void GamePlaySceneHairStyle::pickDesign(Vec2 at) {
    if (!gridActive_) return;
    for (int n = 0; n < kDesigns; ++n) {
        // Neighbouring cells may share an edge: the first one under the finger wins.
        if (getChildRect(grid_, cells_[n]).containsPoint(at)) {
            chooseDesign(n);
            return;
        }
    }
}

void GamePlaySceneHairStyle::chooseDesign(int n) {
    // The pick's own sound is cut by the cheer that follows, in the same frame.
    playEffect("sounds/Hair-Styling/select-hair-design.mp3");
    stopAllEffect();
    playRandomCheer();
    celebrateStep();
    chosen_ = n;
    Sprite* design = spritePiece(salonTree_, kHairBone + "hair2");
    design->setTexture("hairs/" + std::to_string(n) + ".png");
    design->setOpacity(255);
    design->setVisible(true);
    hairPiece("leftCurl")->setOpacity(0);
    hairPiece("rightCurl")->setOpacity(0);
    // A pick during the tick's pop-in starts it again from nothing.
    tick_->stopActions();
    tick_->setVisible(true);
    tick_->setScale(0.0f);
    tick_->run(new Ease(Easing::CubicInOut, new ScaleTo(kTickPops, 1.0f)));
}

void GamePlaySceneHairStyle::confirmDesign(Vec2 at) {
    // At scale 0 (before the first design) the tick's box is empty.
    if (ending_ || !tick_->isVisible() || !getChildRect(grid_, tick_).containsPoint(at)) return;
    // Once: no further design, no second tick, one panel.
    ending_ = true;
    gridActive_ = false;
    tick_->stopActions();
    tick_->setScale(0.0f);
    stepsOn(grid_)
        .action(new Ease(Easing::CubicInOut, new MoveBy(kGridLeaves, kGridDrop)))
        .then([this] { levelEnd(); })
        .run();
}

// --- touch-move --------------------------------------------------------------------------

void GamePlaySceneHairStyle::ownTouchMoved(const Touch&, Vec2 at) {
    particles().starTrail->setPosition(at);
    for (int t = 0; t < kDragTools; ++t) {
        if (dragging_[t]) dragTo(static_cast<DragTool>(t), at);
    }
}

void GamePlaySceneHairStyle::dragTo(DragTool tool, Vec2 at) {
    dragNodes_[tool]->setPosition(at);
    switch (kDragSteps[tool].rule) {
    case MoveRule::Rub:
        rubStroke();
        break;
    case MoveRule::Dry:
        towelStroke();
        break;
    case MoveRule::Place:
        if (checkCollosion(dragNodes_[tool], rect_)) placeCurler(tool);
        break;
    }
}

bool GamePlaySceneHairStyle::countStroke(Node* tool, const char* sound) {
    // Only strokes on her head count, for the progress and for the stroke sounds.
    if (!checkCollosion(tool, rect_)) return false;
    ++strokes_;
    if (strokes_ % kStrokeSound == 0) playEffect(sound);
    return true;
}

void GamePlaySceneHairStyle::rubStroke() {
    if (!countStroke(dragNodes_[kHand], "sounds/Hair-Styling/rubbing-sound.mp3")) return;
    // From a full 255 the 246th stroke finds 10 and finishes without a further change.
    if (rect_->opacity() < kRubbedIn) {
        rubbingDone();
        return;
    }
    rect_->setOpacity(stepOpacity(rect_->opacity(), -1));
    Node* bubble = hairPiece("bubble");
    bubble->setOpacity(stepOpacity(bubble->opacity(), +1));
}

void GamePlaySceneHairStyle::rubbingDone() {
    strokes_ = 0;
    dragReady_[kHand] = false;
    dragging_[kHand] = false;
    endDrag();
    girl_.idle->play("breathing", true);
    hairPiece("bubble")->setOpacity(255);
    Node* hand = dragNodes_[kHand];
    stepsOn(hand).action(new MoveTo(kToolReturns, {kHandGone, hand->position().y})).run();
    steps()
        .after(kToolReturns)
        .then([this] {
            completion();
            dragNodes_[kHand]->setOpacity(0);
            tapReady_[kShower] = true;
            salon_->play("showerAnim", true);
        })
        .run();
}

void GamePlaySceneHairStyle::towelStroke() {
    if (!countStroke(dragNodes_[kTowel], "sounds/Hair-Styling/towel.mp3")) return;
    // From the 10 rubbing leaves, the 241st stroke finds 250 and finishes.
    if (rect_->opacity() < kDried) {
        rect_->setOpacity(stepOpacity(rect_->opacity(), +1));
        Node* drop = hairPiece("drop");
        drop->setOpacity(stepOpacity(drop->opacity(), -1));
        return;
    }
    dryingDone();
}

void GamePlaySceneHairStyle::dryingDone() {
    strokes_ = 0;
    dragReady_[kTowel] = false;
    dragging_[kTowel] = false;
    endDrag();
    girl_.idle->play("breathing", true);
    hairPiece("drop")->setOpacity(0);
    stepsOn(dragNodes_[kTowel]).action(new MoveTo(kToolReturns, kDragSteps[kTowel].rest)).run();
    steps()
        .after(kToolReturns)
        .then([this] {
            completion();
            dragNodes_[kTowel]->setVisible(false);
            pickNodes_[kTowel]->setVisible(true);
            salon_->play("toolCome", false);
        })
        .after(kScissorsReady)
        .then([this] {
            tapReady_[kScissors] = true;
            salon_->play("scissorAnim", true);
        })
        .run();
}

void GamePlaySceneHairStyle::placeCurler(DragTool tool) {
    const DragStep& step = kDragSteps[tool];
    dragging_[tool] = false;
    dragReady_[tool] = false;
    endDrag();
    hands_[tool]->setVisible(false);
    hairPiece(step.curlTool)->setVisible(true);
    dragNodes_[tool]->setVisible(false);
    playEffect("sounds/Hair-Styling/roller.mp3");
    if (tool == kCurler1) {
        steps()
            .after(kSecondCurler)
            .then([this] {
                dragReady_[kCurler2] = true;
                salon_->play("rollerAnim2", true);
            })
            .run();
    } else {
        curlersIn();
    }
}

void GamePlaySceneHairStyle::curlersIn() {
    steps()
        .after(kCurlsSet)
        .then([this] {
            // The voice is cut by the cheer in the same frame, as the pick's sound is.
            playEffect("sounds/Hair-Styling/speaking/when-rollers-done.mp3");
            stopAllEffect();
            playRandomCheer();
            celebrateStep();
            hairPiece("leftCurlTool")->setVisible(false);
            hairPiece("leftCurl")->setVisible(true);
            hairPiece("rightCurlTool")->setVisible(false);
            hairPiece("rightCurl")->setVisible(true);
        })
        .after(kGridComes)
        .then([this] {
            hairPiece("hair")->setVisible(false);
            gridActive_ = true;
            salon_->play("gridCome", false);
        })
        .run();
}

// --- touch-up and cancel -------------------------------------------------------------------

void GamePlaySceneHairStyle::ownTouchEnded(const Touch&, Vec2) {
    particles().starTrail->stop();
    for (int t = 0; t < kDragTools; ++t) {
        if (dragging_[t]) letGo(static_cast<DragTool>(t));
    }
}

void GamePlaySceneHairStyle::letGo(DragTool tool) {
    const DragStep& step = kDragSteps[tool];
    dragging_[tool] = false;
    if (hands_[tool]) hands_[tool]->setVisible(false);
    if (step.closesEyes) girl_.idle->play("breathing", true);
    // What was rubbed in or dried stays: the next drag goes on from there. The towel's
    // button comes back as the towel arrives; a new grab cancels both halves.
    Node* button = pickNodes_[tool] != dragNodes_[tool] ? pickNodes_[tool] : nullptr;
    sendBackNode(dragNodes_[tool], step.rest, kToolReturns, button, [this, tool] {
        if (pickNodes_[tool] != dragNodes_[tool]) dragNodes_[tool]->setVisible(false);
        salon_->play(kDragSteps[tool].hint, true);
    });
}

// --- shared bits ---------------------------------------------------------------------------

void GamePlaySceneHairStyle::completion() {
    playEffect("sounds/completion.mp3");
    particles().sceneEndMini->restart();
}

Node* GamePlaySceneHairStyle::salonPiece(const std::string& path) { return pieceAt(salonTree_, path); }

Node* GamePlaySceneHairStyle::hairPiece(const char* name) { return pieceAt(salonTree_, kHairBone + name); }
