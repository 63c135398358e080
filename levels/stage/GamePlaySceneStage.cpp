#include "levels/stage/GamePlaySceneStage.h"

#include "engine/actions/action.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "shell/Numbered.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

constexpr const char* kStageTree = "stage.csb";
constexpr const char* kGirlFile = "char_stage.csb";
constexpr const char* kBoyFile = "boy.csb";

// The thumbnails' six places along the grid's strip, in the grid's space.
const std::vector<Vec2> kSlots{{87.06f, 90.0f},  {187.8f, 90.0f},  {288.54f, 90.0f},
                               {389.28f, 90.0f}, {490.02f, 90.0f}, {590.76f, 90.0f}};
constexpr int kThumbnailZ = 3;
// The decoration's targets, category by category.
constexpr std::array<const char*, GamePlaySceneStage::kCategories> kTargets{"vace", "carpet", "door", "deco"};
// After the tick the grid goes where no thumbnail can be hit any more.
constexpr Vec2 kGridAway{1000.0f, 320.0f};

constexpr std::array<const char*, GamePlaySceneStage::kRings> kRingNames{"r1", "r2"};
constexpr std::array<const char*, GamePlaySceneStage::kRings> kHandRings{"boyHnd/boyRing", "girlHand/girlRing"};
constexpr std::array<const char*, GamePlaySceneStage::kRings> kHandSparkles{"boyHnd/Particle", "girlHand/Particle"};
constexpr std::array<const char*, GamePlaySceneStage::kRings> kRingHints{"handBoyIndi", "handGirlIndi"};
constexpr std::array<Vec2, GamePlaySceneStage::kRings> kRingRests{Vec2{115.94f, 469.2f}, Vec2{402.74f, 480.63f}};
constexpr double kRingReturns = 0.5;
constexpr double kRingTurns = 0.5;

// The balloon machine's pointing hand bobs up and down, the gift's left and right.
constexpr float kHandShake = 7.0f;
constexpr float kHandShakeTime = 0.25f;

// Seconds between the steps, in the order the level runs.
constexpr double kButtonsComeIn = 2.0;
constexpr double kRingsCome = 1.0;
constexpr double kBoysHandComes = 1.0;
constexpr double kFirstRingReady = 1.0;
constexpr double kBoysRingShines = 0.5;
constexpr double kGirlsHandComes = 0.5;
constexpr double kSecondRingReady = 1.0;
constexpr double kCeremonyDone = 0.5;
constexpr double kRingsGo = 1.5;
constexpr double kBalloonsCome = 1.0;
constexpr double kMachineReady = 1.0;
constexpr double kBalloonFills = 2.0;
constexpr double kBalloonsGo = 2.0;
constexpr double kFoodComes = 1.0;
constexpr double kSpoonReady = 1.0;
constexpr double kCakeIsCut = 2.0;
constexpr double kCakeReady = 1.0;
constexpr double kCakeBite = 1.15;
constexpr double kBite = 1.0;
constexpr double kChewing = 1.0;
constexpr double kGiftComes = 1.0;
constexpr double kGiftReady = 2.0;
constexpr double kLevelEnds = 1.0;

}  // namespace

namespace {
FrameValues stageValues() {
    FrameValues v;
    v.level = 10;
    v.voiceOver = "play_9.mp3";
    v.capture = {500.0f, 860.0f};
    // The last level has no next: its button keeps scale 0 and is never hit.
    v.nextShown = false;
    // The decoration's flight: "applyItem.mp3" at take-off, the gate closed until 0.5 s
    // after the landing.
    v.flightClosesGate = true;
    v.flightStartScale = 0.3f;
    v.flightEndScale = 0.6f;
    v.flightGateSeconds = 0.5;
    return v;
}
}  // namespace

GamePlaySceneStage::GamePlaySceneStage() : SceneFrame(stageValues()) {}

GamePlaySceneStage* GamePlaySceneStage::create() { return createScreen<GamePlaySceneStage>(); }

Scene* GamePlaySceneStage::createScene() { return createScreenScene<GamePlaySceneStage>(); }

Vec2 GamePlaySceneStage::ringRest(int k) { return k >= 0 && k < kRings ? kRingRests[k] : Vec2{}; }

Node* GamePlaySceneStage::decorationTarget(int category) const {
    return category >= 0 && category < kCategories ? targets_[category] : nullptr;
}

// --- building the stage ------------------------------------------------------------------

void GamePlaySceneStage::buildContent() {
    lastApplied_.clear();
    decorationDone_ = false;
    ringReady_.fill(false);
    ringDragging_.fill(false);
    balloonReady_.fill(false);
    balloonHandShaking_ = false;
    dishReady_.fill(false);
    createParticles();
    loadStage();
}

void GamePlaySceneStage::createParticles() {
    // The frame's six (the end burst marks a landed item, the game's end and the photo),
    // then the falling hearts, which the stage never starts.
    const LevelParticles& made = addLevelParticles(ParticleOrder::ChangeThenClick);
    addParticles("particles/heartFall.plist");
    setFlightEffects(made.moveTrail, made.endScene);
}

void GamePlaySceneStage::loadStage() {
    const LoadedRoot root = loadLevelRoot(kStageTree);
    stage_ = root.tree;
    stageTimeline_ = root.timeline;
}

void GamePlaySceneStage::finishContent() {
    setUpDecoration();
    lookUpPieces();
    loadCouple();
}

void GamePlaySceneStage::setUpDecoration() {
    ItemGrid& grid = makeGrid();
    GridOptions options;
    options.categorySound = "sounds/selection.mp3";
    options.categorySoundFirst = true;
    options.categoryPlaysGridIn = false;
    options.categoryShowsPicker = true;
    options.categoryNeedsVisible = false;
    options.stopEffectsPerSlot = false;
    options.outPlaysGridOut = false;
    options.pickSpeaks = true;
    options.pickClicks = true;
    // The grid stays open after a pick: the next item can follow at once.
    options.pickClosesGrid = false;
    grid.setOptions(options);
    grid.setRootTimeline(stageTimeline_);
    grid_ = pieceAt(stage_, "grid");
    // The arrows are in the tree but a category has one page: they are never pressed.
    grid.setPicker(grid_, pieceAt(grid_, "up"), pieceAt(grid_, "down"));
    grid.setPaging(1, kItems);
    for (int c = 0; c < kCategories; ++c) {
        buttons_[c] = pieceAt(stage_, numbered("btn", c));
        // The targets are looked up on entering the stage; the level's own pick aims at them.
        grid.addCategory(buttons_[c], numbered("stage/item_", c, "/"), nullptr);
    }
    // All 24 made visible; the first category press sorts them.
    grid.fillThumbnails(
        [](int c, int n) { return numbered(numbered("stage/item_", c, "/small/"), n, ".png"); },
        kSlots, kThumbnailZ, 1.0f);
    tick_ = pieceAt(grid_, "tick");
}

void GamePlaySceneStage::lookUpPieces() {
    ringBg_ = pieceAt(stage_, "ringBg");
    for (int k = 0; k < kRings; ++k) {
        rings_[k] = pieceAt(ringBg_, kRingNames[k]);
        handRings_[k] = pieceAt(ringBg_, kHandRings[k]);
        handSparkles_[k] = particlesUnder(ringBg_, kHandSparkles[k]);
        ringHints_[k] = pieceAt(stage_, kRingHints[k]);
    }
    rect_ = pieceAt(stage_, "rect");
    balloonMachine_ = pieceAt(stage_, "balloonMachine");
    balloonHand_ = pieceAt(stage_, "balloonHand");
    for (int d = 0; d < kDishes; ++d) dishes_[d] = pieceAt(stage_, dishSteps()[d].node);
    handGift_ = pieceAt(stage_, "handGift");
}

void GamePlaySceneStage::loadCouple() {
    girl_ = loadCharacter(stage_, "girl", kGirlFile);
    // The boy has one timeline: it breathes and eats on the same one.
    boy_ = pieceAt(stage_, "boy");
    boyTimeline_ = attachTimeline(boy_, kBoyFile);
    boyTimeline_->play("breathing", true);
}

void GamePlaySceneStage::enterContent() {
    for (int c = 0; c < kCategories; ++c) targets_[c] = pieceAt(stage_, kTargets[c]);
}

// --- the intro -------------------------------------------------------------------------

void GamePlaySceneStage::intro() {
    steps()
        .after(kButtonsComeIn)
        .then([this] {
            stageTimeline_->play("btnIn", false);
            playEffect("jump_0.mp3");
        })
        .run();
}

// --- touch-down --------------------------------------------------------------------------

bool GamePlaySceneStage::ownTouchBegan(const Touch& touch, Vec2 at) {
    // Every test runs, in this order; whatever they find, the touch is the level's.
    touchCategories(at);
    touchTick(touch);
    touchThumbnails(touch);
    touchRings(touch);
    touchBalloonMachine(at);
    touchDishes(at);
    return true;
}

void GamePlaySceneStage::touchCategories(Vec2 at) {
    // Live in every phase; once the grid has gone its thumbnails show out of reach.
    ItemGrid& grid = *itemGrid();
    for (int c = 0; c < kCategories; ++c) {
        if (!hits(buttons_[c], at)) continue;
        grid.openCategory(c);
        particles().click->stop();
        particles().moveTrail->stop();
    }
}

void GamePlaySceneStage::touchTick(const Touch& touch) {
    // Before the first item lands the tick has scale 0 and an empty box.
    if (decorationDone_ || !hitInParent(tick_, touch)) return;
    decorationFinished();
}

void GamePlaySceneStage::decorationFinished() {
    decorationDone_ = true;
    gridFunOut();
    playEffect("pick.mp3");
    stageTimeline_->play("btnOut", false);
    playEffect("jump_1.mp3");
    grid_->setPosition(kGridAway);
    steps()
        .after(kRingsCome)
        .then([this] {
            playEffect("whooshOut.mp3");
            stageTimeline_->play("ringCome", false);
        })
        .after(kBoysHandComes)
        .then([this] {
            playEffect("ring-ceremony.mp3");
            stageTimeline_->play("boyHnadCome", false);
        })
        .after(kFirstRingReady)
        .then([this] {
            ringReady_[0] = true;
            stageTimeline_->play("boyHandIndi", true);
        })
        .run();
    particles().click->stop();
}

void GamePlaySceneStage::touchThumbnails(const Touch& touch) {
    ItemGrid& grid = *itemGrid();
    if (ItemGrid::Pick picked = grid.thumbnailAt(touch)) grid.pick(picked);
}

void GamePlaySceneStage::itemPicked(int category, const ItemGrid::Pick& picked) {
    lastApplied_ = itemGrid()->imageFor(category, picked.index);
    updateTexture(category, lastApplied_, picked.thumbnail, decorationTarget(category), picked.index);
}

void GamePlaySceneStage::itemLanded(int category, const std::string& image, Node* target, int index) {
    stopAllEffect();
    playRandomCheer();
    SceneFrame::itemLanded(category, image, target, index);
}

void GamePlaySceneStage::flightSettled(int, const std::string&, Node*, int) {
    // From the first landed item on, the decoration can be finished.
    tick_->stopActions();
    tick_->setScale(1.0f);
}

void GamePlaySceneStage::touchRings(const Touch& touch) {
    for (int k = 0; k < kRings; ++k) {
        if (!ringReady_[k] || ringDragging_[k] || !hitInParent(rings_[k], touch)) continue;
        if (claimDrag(touch, k)) ringDragging_[k] = true;
    }
}

void GamePlaySceneStage::touchBalloonMachine(Vec2 at) {
    if (!hits(balloonMachine_, at)) return;
    for (int n = 0; n < kBalloons; ++n) {
        if (!balloonReady_[n]) continue;
        fillBalloon(n);
        // The next balloon is ready only 2 s later.
        return;
    }
}

void GamePlaySceneStage::fillBalloon(int n) {
    balloonReady_[n] = false;
    balloonHand_->setVisible(false);
    stageTimeline_->play(numbered("fill", n + 1), false);
    playEffect("gas-pump.mp3");
    if (n + 1 == kBalloons) {
        balloonsFilled();
        return;
    }
    steps()
        .after(kBalloonFills)
        .then([this, n] {
            balloonReady_[n + 1] = true;
            showBalloonHand();
        })
        .run();
}

void GamePlaySceneStage::balloonsFilled() {
    steps()
        .after(kBalloonsGo)
        .then([this] { stageTimeline_->play("balloonBack", false); })
        .after(kFoodComes)
        .then([this] {
            playEffect("whooshOut.mp3");
            stageTimeline_->play("foodCome", false);
        })
        .after(kSpoonReady)
        .then([this] {
            playEffect("cutting-cake.mp3");
            dishComes(kSpoon, "spoonAnim");
        })
        .run();
}

void GamePlaySceneStage::showBalloonHand() {
    // One shake for the whole balloon phase: each new one would add 7 points to its bob.
    if (!balloonHandShaking_) {
        shakeNode(balloonHand_, 0.0f, kHandShake, kHandShakeTime);
        balloonHandShaking_ = true;
    }
    balloonHand_->setVisible(true);
}

// --- the food and the gift -----------------------------------------------------------------

const std::array<GamePlaySceneStage::DishStep, GamePlaySceneStage::kDishes>& GamePlaySceneStage::dishSteps() {
    // In serving order; each ready flag is cleared by its tap.
    static const std::array<DishStep, kDishes> table{{
        {"spoon", "spoonWorking", "cake-cut.mp3", &GamePlaySceneStage::afterSpoon},
        {"cake", "cakeEating", nullptr, &GamePlaySceneStage::afterCake},
        {"sandwich", "sandwichEating", nullptr, &GamePlaySceneStage::afterSandwich},
        {"burger", "burgerEating", nullptr, &GamePlaySceneStage::afterBurger},
        {"orange1", "orangeEating", nullptr, &GamePlaySceneStage::afterOrange},
        {"box1", "giftOpen", "heart-make.mp3", &GamePlaySceneStage::afterGift},
    }};
    return table;
}

void GamePlaySceneStage::touchDishes(Vec2 at) {
    for (int d = 0; d < kDishes; ++d) {
        if (dishReady_[d] && hits(dishes_[d], at)) serve(static_cast<Dish>(d));
    }
}

void GamePlaySceneStage::serve(Dish dish) {
    const DishStep& step = dishSteps()[dish];
    dishReady_[dish] = false;
    stageTimeline_->play(step.animation, false);
    if (step.sound) playEffect(step.sound);
    (this->*step.chain)();
}

void GamePlaySceneStage::dishComes(Dish dish, const char* animation) {
    dishReady_[dish] = true;
    stageTimeline_->play(animation, true);
}

void GamePlaySceneStage::eat(Timeline* eater, double bite, const char* sound, const std::function<void()>& then) {
    steps()
        .after(bite)
        .then([this, eater, sound] {
            playEffect(sound);
            eater->play("eating", false);
        })
        .after(kChewing)
        .then([eater, then] {
            eater->play("breathing", true);
            then();
        })
        .run();
}

void GamePlaySceneStage::afterSpoon() {
    steps()
        .after(kCakeIsCut)
        .then([this] {
            playEffect("whooshOut.mp3");
            stageTimeline_->play("allFoodCome", false);
        })
        .after(kCakeReady)
        .then([this] { dishComes(kCake, "cakeAnim"); })
        .run();
}

void GamePlaySceneStage::afterCake() {
    eat(girl_.idle, kCakeBite, "eat_1.mp3", [this] { dishComes(kSandwich, "sandwichAnim"); });
}

void GamePlaySceneStage::afterSandwich() {
    eat(girl_.idle, kBite, "eat_1.mp3", [this] { dishComes(kBurger, "burgerAnim"); });
}

void GamePlaySceneStage::afterBurger() {
    eat(boyTimeline_, kBite, "eat.mp3", [this] { dishComes(kOrange, "orangeAnim"); });
}

void GamePlaySceneStage::afterOrange() {
    eat(boyTimeline_, kBite, "eat.mp3", [this] {
        stageTimeline_->play("platesBack", false);
        steps()
            .after(kGiftComes)
            .then([this] {
                playEffect("whooshOut.mp3");
                stageTimeline_->play("giftCome", false);
            })
            .after(kGiftReady)
            .then([this] {
                handGift_->setVisible(true);
                shakeNode(handGift_, kHandShake, 0.0f, kHandShakeTime);
                playEffect("open-gifts.mp3");
                dishReady_[kGift] = true;
            })
            .run();
    });
}

void GamePlaySceneStage::afterGift() {
    handGift_->setVisible(false);
    steps().after(kLevelEnds).then([this] { levelEnd(); }).run();
}

// --- touch-move: the rings -------------------------------------------------------------------

void GamePlaySceneStage::ownTouchMoved(const Touch& touch, Vec2 at) {
    particles().starTrail->setPosition(at);
    for (int k = 0; k < kRings; ++k) {
        if (!ringDragging_[k]) continue;
        // Under the finger in the tray's space, whatever a banner does to the layer.
        rings_[k]->setPosition(touch.locationIn(*ringBg_));
        // The ring itself must reach the hands: the finger alone there is not enough.
        if (getChildRect(ringBg_, rings_[k]).intersectsRect(rect_->boundingBox())) putRingOn(k);
    }
}

void GamePlaySceneStage::putRingOn(int k) {
    stopAllEffect();
    playRandomCheer(false);
    playEffect("when-wear-ring.mp3");
    ringHints_[k]->setOpacity(0);
    ringDragging_[k] = false;
    ringReady_[k] = false;
    endDrag();
    rings_[k]->setVisible(false);
    handRings_[k]->setOpacity(255);
    handRings_[k]->run(new RotateBy(kRingTurns, 360.0f));
    if (k == 0) {
        boyWearsRing();
    } else {
        girlWearsRing();
    }
}

void GamePlaySceneStage::boyWearsRing() {
    steps()
        .after(kBoysRingShines)
        .then([this] {
            playEffect("treatment_board.mp3");
            handSparkles_[0]->setVisible(true);
            handSparkles_[0]->restart();
        })
        .after(kGirlsHandComes)
        .then([this] { stageTimeline_->play("girlHandCome", false); })
        .after(kSecondRingReady)
        .then([this] {
            ringReady_[1] = true;
            stageTimeline_->play("girlHandIndi", true);
        })
        .run();
}

void GamePlaySceneStage::girlWearsRing() {
    steps()
        .after(kCeremonyDone)
        .then([this] {
            playEffect("sounds/completion.mp3");
            playEffect("when-ring-ceremony-done.mp3");
            handSparkles_[1]->setVisible(true);
            handSparkles_[1]->restart();
        })
        .after(kRingsGo)
        .then([this] {
            playEffect("jump_0.mp3");
            stageTimeline_->play("ringOut", false);
        })
        .after(kBalloonsCome)
        .then([this] {
            playEffect("whooshOut.mp3");
            stageTimeline_->play("balloonCome", false);
        })
        .after(kMachineReady)
        .then([this] {
            balloonReady_[0] = true;
            showBalloonHand();
        })
        .run();
}

// --- touch-up and cancel -------------------------------------------------------------------

void GamePlaySceneStage::ownTouchEnded(const Touch&, Vec2) {
    particles().starTrail->stop();
    particles().click->stop();
    for (int k = 0; k < kRings; ++k) {
        if (!ringDragging_[k]) continue;
        playEffect("whooshOut.mp3");
        ringDragging_[k] = false;
        // Still ready: the ring can be grabbed again, also on its way back.
        sendBackNode(rings_[k], kRingRests[k], kRingReturns, nullptr);
    }
}
