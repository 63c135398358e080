/*
 * Runs a jewellery workshop as a string of small steps, each opened by a flag that the step before
 * it sets. Tapped tools come first, driven by a table; then a big stone is dragged onto the crown,
 * items are picked from a grid, four stones are dragged onto the bracelet and its lock is closed.
 * Touch-down offers the finger to the handlers in turn, and each checks its own flag or hit box.
 * Timed chains play the animations and set the next flag. A closed lock or a landed necklace piece
 * brings up the tick, and tapping it ends the level.
 */
#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"

#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/frame/ItemGrid.h"
#include "levels/spa/GamePlaySceneSpa.h"
#include "shell/ScreenFactory.h"
#include "shell/Numbered.h"

using namespace loom;

namespace {

using Self = GamePlaySceneJeweleryMaking;

constexpr const char* kTree = "jeweleryMaking.csb";
constexpr const char* kGirlFile = "g_cleaning_0.csb";
constexpr const char* kCutter = "sounds/jewelry-making/cutter.mp3";

// What a tool's tap starts and what its end arms. `wait` runs from the tap to the
// chord; the next tool is armed `armAfter` seconds after the chord.
enum class Shake { None, Eased, Plain };
struct ToolStep {
    const char* node;
    const char* animation;
    const char* sound;
    bool soundLoops;
    bool stopsShake;     // the machine's shake from the step before
    double wait;
    bool stopsEffects;   // ends the tool's looping sound
    int stones;          // the "stones (N)" sound that opens the chord
    bool fullChord;      // success and sting too (the cutter's is the stones sound alone)
    bool expression;     // the girl reacts with the chord
    const char* between; // played 1 s after the chord, with an expression (the spray's stone)
    double armAfter;
    int next;            // the tool armed next; kTools for the big stone
    const char* hint;    // looping on the main timeline once armed
    const char* speech;  // the voice that asks for the next tool
    Shake shake;         // the machine asks for its next press
};

constexpr const char* kSprayVoice = "sounds/jewelry-making/speaking/golden-spray.mp3";
constexpr const char* kGlueVoice = "sounds/jewelry-making/speaking/glue-add.mp3";

// Indexed by Tool, so the rows must stand in the order of that enum. The spray's row, read
// through: its sound loops for 8 s after the tap, then the chord plays; "stoneCome" follows 1 s
// after the chord, and the cutter is armed 2 s after the chord, 10 s after the tap.
constexpr std::array<ToolStep, Self::kTools> kToolSteps{{
    {"machine", "machineW0", kCutter, false, false, 2.67, false, 1, true, false, nullptr, 0.0, Self::Machine1,
     nullptr, nullptr, Shake::Eased},
    {"machine", "machineW1", kCutter, false, true, 2.33, false, 2, true, true, nullptr, 0.0, Self::Machine2,
     nullptr, nullptr, Shake::Plain},
    {"machine", "machineW2", kCutter, false, true, 3.0, false, 3, true, false, nullptr, 1.0, Self::Spray,
     "sprayAnim", kSprayVoice, Shake::None},
    {"spray", "sprayW", "sounds/jewelry-making/spray.mp3", true, false, 8.0, true, 4, true, false, "stoneCome", 2.0,
     Self::Cutter, "stoneAnim", nullptr, Shake::None},
    {"cutter", "stoneCut", kCutter, true, false, 7.33, true, 1, false, false, nullptr, 0.0, Self::Glue, "glueAnim",
     kGlueVoice, Shake::None},
    {"glue", "glueW", "sounds/drop_n.mp3", true, false, 3.83, true, 2, true, true, nullptr, 0.0, Self::kTools,
     "handIndication", nullptr, Shake::None},
}};
// In a row that has `between`, armAfter must be at least this long, because toolDone subtracts it
// from armAfter to get the remaining delay.
constexpr double kBetween = 1.0;
// The machine's shake: down 9 points and back, a quarter second each way.
constexpr float kShakeDy = 9.0f;
constexpr float kShakeTime = 0.25f;

// Seconds between the steps, in the order the level runs.
constexpr double kInComing = 2.0;
constexpr double kFirstTool = 0.5;
constexpr double kJoinChord = 0.5;
constexpr double kCrownComes = 0.5;
constexpr double kBraceletComplete = 0.75;
constexpr double kLockComes = 1.0;
constexpr double kStripTurns = 0.5;
// Counted from the tap, like the strip's turn, so the strip has been at rest for 1 s when the
// lock's sound plays.
constexpr double kLockClosed = 1.5;
constexpr double kLockBack = 1.0;
constexpr double kFinale = 1.0;
constexpr double kReturn = 0.5;
constexpr double kButtonMove = 0.2;
constexpr float kButtonShift = 100.0f;
// The tick counts as shown only above this scale; it waits at scale 0 and showTick puts it at 1.
constexpr float kTickShown = 0.1f;
constexpr float kColourThumbnail = 0.25f;
// Opacity of a bracelet slot while its stone is being dragged: about half of 255. placeStone
// raises it to full.
constexpr uint8_t kPreview = 130;

// Category targets: the crown's three styles, the crown itself, the bracelet's band,
// the necklace's four pieces.
constexpr std::array<const char*, Self::kCategories> kTargets{
    "goldenCrown/style0", "goldenCrown/style1", "goldenCrown/style2", "goldenCrown", "bracelateBack/style0",
    "necklaceDummy/0",    "necklaceDummy/1",    "necklaceDummy/2",    "necklaceDummy/3"};
constexpr int kCrownStyle0 = 0;
// The dividing line between categories: 0 to 3 dress the crown, 4 is the bracelet's band, and
// those above 4 are necklace pieces, whose landing brings up the tick.
constexpr int kLastBraceletCategory = 4;

// The picker's three columns, in the grid's space.
const std::vector<Vec2> kColumns{{134.37f, 100.77f}, {337.67f, 100.77f}, {529.28f, 100.77f}};
// The stones' slots in "bracelateGrid", and the stone's and its cut's rest.
constexpr std::array<Vec2, Self::kStones> kStoneSlots{
    Vec2{131.42f, 94.32f}, Vec2{269.06f, 94.32f}, Vec2{396.72f, 94.32f}, Vec2{521.24f, 94.32f}};
// The two rests lie about a point apart. A drag puts both nodes right under the finger, so each
// needs its own place to go back to.
constexpr Vec2 kStoneRest{152.6f, 426.29f};
constexpr Vec2 kCutRest{151.57f, 427.37f};

const FrameValues kJeweleryMaking{
    .level = 5,
    .voiceOver = "play_4.mp3",
    .capture = {-140.0f, 860.0f},
    .captureHidden = false,
    .nextScene = &GamePlaySceneSpa::createScene,
    .nextLevelIndex = 5,
    .afterPhoto = AfterPhoto::Resume,
    // The level stays after its photo: the copy shrinks away and play goes on at once.
    .photoSnaps = false,
    .photoGateSeconds = 0.0,
    .photoShows = PhotoShows::ShrinksAway,
    // No second pick until 0.5 s after an item has landed.
    .flightClosesGate = true,
};

// The picker of this level: it opens where the buttons are, speaks on a pick and stays
// open for the next one.
GridOptions jeweleryGrid() {
    GridOptions o;
    o.categorySound = "sounds/selection.mp3";
    o.categorySoundFirst = true;
    o.categoryPlaysGridIn = false;
    o.categoryShowsPicker = true;
    o.categoryNeedsVisible = false;
    o.stopEffectsPerSlot = false;
    o.outPlaysGridOut = false;
    o.pickSpeaks = true;
    o.pickClosesGrid = false;
    return o;
}

// Drag items of the one-drag rule: the big stone, then the bracelet's four stones.
constexpr int kBigStoneItem = 0;
// The shift by one keeps the ids apart from the big stone's 0: stone 0 is item 1 and stone 3 is
// item 4.
constexpr int stoneItem(int k) { return 1 + k; }

// Path of band n in the chosen colour: colour 2 and band 3 give
// "jeweleryMaking/item_4/item2/3.png".
std::string bandImage(int colour, int n) {
    return numbered(numbered("jeweleryMaking/item_", kLastBraceletCategory, "/item") + std::to_string(colour) + "/", n,
                    ".png");
}

}  // namespace

GamePlaySceneJeweleryMaking::GamePlaySceneJeweleryMaking() : SceneFrame(kJeweleryMaking) {}

GamePlaySceneJeweleryMaking* GamePlaySceneJeweleryMaking::create() {
    return createScreen<GamePlaySceneJeweleryMaking>();
}

Scene* GamePlaySceneJeweleryMaking::createScene() { return createScreenScene<GamePlaySceneJeweleryMaking>(); }

// --- building the workshop ---------------------------------------------------------------

void GamePlaySceneJeweleryMaking::buildContent() {
    resetState();
    createParticles();
    loadWorkshop();
}

// Puts the progress flags at the start of the level. No tool is armed until the intro arms the
// first one. colourPending_ makes the first bracelet pick choose a colour, and secondDonePending_
// stays false until that pick, so the second "done" step can't come before a colour is known.
void GamePlaySceneJeweleryMaking::resetState() {
    finished_ = false;
    armed_.fill(false);
    bigStoneArmed_ = bigStoneDragging_ = false;
    colourPending_ = true;
    colour_ = 0;
    firstDonePending_ = true;
    secondDonePending_ = false;
    stoneAvailable_.fill(false);
    stoneDragging_.fill(false);
    stonePlaced_.fill(false);
    lockArmed_ = false;
    lastApplied_.clear();
}

void GamePlaySceneJeweleryMaking::createParticles() {
    addLevelParticles(ParticleOrder::ChangeThenClick);
    // Placed with the others; nothing in the workshop starts it.
    heartFall_ = addParticles("particles/heartFall.plist");
    // Needs the emitters that addLevelParticles sets up, so it has to follow that call.
    setFlightEffects(particles().moveTrail, particles().endScene);
}

void GamePlaySceneJeweleryMaking::loadWorkshop() {
    const LoadedRoot root = loadLevelRoot(kTree);
    tree_ = root.tree;
    main_ = root.timeline;
}

// The order matters: fillPicker hands the grid the buttons, paths and arrows that lookUpPicker
// finds. The tick starts at scale 0, where tapTick ignores it.
void GamePlaySceneJeweleryMaking::finishContent() {
    lookUpPicker();
    loadGirl();
    fillPicker();
    lookUpPieces();
    tick_ = pieceAt(tree_, "tickBtn");
    tick_->setScale(0.0f);
}

void GamePlaySceneJeweleryMaking::lookUpPicker() {
    for (int i = 0; i < kCategories; ++i) {
        buttons_[i] = pieceAt(tree_, numbered("btn", i));
        basePaths_[i] = numbered("jeweleryMaking/item_", i, "/");
    }
    grid_ = pieceAt(tree_, "grid");
    up_ = pieceAt(grid_, "up");
    down_ = pieceAt(grid_, "down");
    done_ = pieceAt(grid_, "done");
}

void GamePlaySceneJeweleryMaking::loadGirl() {
    girl_ = loadCharacter(tree_, "girl", kGirlFile);
}

// Buttons, image folders and targets are registered under the same index, so category i means the
// same thing in all three arrays and in kTargets. The thumbnails come from each category's
// "small/" folder; chooseColour later replaces the bracelet's.
void GamePlaySceneJeweleryMaking::fillPicker() {
    for (int i = 0; i < kCategories; ++i) targets_[i] = pieceAt(tree_, kTargets[i]);
    ItemGrid& grid = makeGrid();
    grid.setOptions(jeweleryGrid());
    grid.setPicker(grid_, up_, down_);
    for (int i = 0; i < kCategories; ++i) grid.addCategory(buttons_[i], basePaths_[i], targets_[i]);
    grid.setPaging(kPages, kSlots);
    grid.fillThumbnails([this](int category, int n) { return basePaths_[category] + numbered("small/", n, ".png"); },
                        kColumns, 3, 1.0f);
}

void GamePlaySceneJeweleryMaking::lookUpPieces() {
    // The three machine steps name the same node, so their entries here point to one machine. That
    // is why toolDone can shake it through Machine0 and the next press can stop the shake through
    // its own entry.
    for (int t = 0; t < kTools; ++t) toolNode_[t] = pieceAt(tree_, kToolSteps[t].node);
    stoneCircle_ = pieceAt(tree_, "stoneCircle");
    cut_ = pieceAt(tree_, "cut");
    dummyRect_ = pieceAt(tree_, "dummyrect");
    handP_ = spritePiece(tree_, "handP");
    crown_ = pieceAt(tree_, "goldenCrown");
    // Looked up under the crown, so crown_ has to be found first. The bracelet's slots and stones
    // below depend on their parents in the same way.
    crownStone_ = pieceAt(crown_, "stone");
    braceletBack_ = pieceAt(tree_, "bracelateBack");
    braceletGrid_ = pieceAt(tree_, "bracelateGrid");
    for (int k = 0; k < kStones; ++k) {
        stonePlace_[k] = spritePiece(braceletBack_, std::to_string(k));
        stone_[k] = pieceAt(braceletGrid_, std::to_string(k));
    }
    lockBg_ = pieceAt(tree_, "lockBg");
    strip_ = pieceAt(lockBg_, "strip");
    lockParticle_ = pieceAt(lockBg_, "Particle");
    handLock_ = spritePiece(tree_, "handLock");
    // Button 4's place once the buttons are in: known when "crownCome" has played.
    main_->setOnFinished([this](const std::string& animation) {
        // Only the first end of "crownCome" counts. Once the button has been pressed it stands
        // further left, and reading its place again would shift it a little more with the next
        // press.
        if (animation != "crownCome" || braceletButtonHomeKnown_) return;
        braceletButtonHome_ = buttons_[kBracelet]->position();
        braceletButtonHomeKnown_ = true;
    });
}

// --- the intro ---------------------------------------------------------------------------

void GamePlaySceneJeweleryMaking::intro() {
    chain()
        .after(kInComing)
        .then([this] {
            main_->play("inComing", false);
            playEffect("jump_0.mp3");
        })
        .after(kFirstTool)
        .then([this] {
            playEffect("sounds/jewelry-making/speaking/cutting-crown.mp3");
            // Armed 2.5 s after the intro starts; until then a tap on the machine does nothing.
            armed_[Machine0] = true;
            main_->play("machineAnim", true);
        })
        .run();
}

// --- touch-down --------------------------------------------------------------------------

bool GamePlaySceneJeweleryMaking::refusesTouch() { return finished_; }

// One touch passes through the handlers in turn. The loop over the tools can't run two machine
// steps on one tap, although they share a node: the next one is armed by toolDone, after a wait of
// more than two seconds.
bool GamePlaySceneJeweleryMaking::ownTouchBegan(const Touch& touch, Vec2 at) {
    for (int t = 0; t < kTools; ++t) useTool(static_cast<Tool>(t), at);
    grabBigStone(touch, at);
    pressCategories(at);
    // A page flip uses up the touch: the handlers below are skipped, and false is returned so that
    // it isn't followed any further. flipDown is asked only when flipUp has declined.
    if (flipUp(touch) || flipDown(touch)) return false;
    tapDone(touch);
    pickItem(touch);
    tapTick(at);
    grabStones(touch, at);
    closeLock(at);
    return true;
}

// Starts a tool's work and leaves the rest to toolDone, which runs when the row's wait is over.
// Nothing is armed in between, so the tools can't be used out of order.
void GamePlaySceneJeweleryMaking::useTool(Tool tool, Vec2 at) {
    if (!armed_[tool] || !hits(toolNode_[tool], at)) return;
    const ToolStep& step = kToolSteps[tool];
    // Disarmed before its wait starts: a quick second tap finds nothing armed.
    armed_[tool] = false;
    main_->play(step.animation, false);
    if (step.stopsShake) toolNode_[tool]->stopActions();
    playEffect(step.sound, step.soundLoops);
    chain().after(step.wait).then([this, tool] { toolDone(tool); }).run();
}

// Ends a tool's work with its chord, then arms the next tool in one of two ways. With armAfter 0
// everything happens at once, voice included; otherwise the arming and the voice wait in a chain.
void GamePlaySceneJeweleryMaking::toolDone(Tool tool) {
    const ToolStep& step = kToolSteps[tool];
    // Has to come before the chord, since it would silence the chord's sounds as well.
    if (step.stopsEffects) stopAllEffect();
    if (step.fullChord) {
        successChord(stonesSound(step.stones));
    } else {
        playEffect(stonesSound(step.stones));
        playEffect("treatment_board.mp3");
        celebrateStep();
    }
    if (step.speech && step.armAfter == 0.0) playEffect(step.speech);
    Steps next = chain();
    if (step.between) {
        next.after(kBetween).then([this, between = step.between] {
            expression();
            main_->play(between, false);
        });
    }
    if (step.armAfter > 0.0) {
        // The chain has already spent kBetween when there was an in-between animation, so only the
        // rest is waited for. For the spray that is 2.0 - 1.0 = 1 s more; for the third machine
        // step nothing is subtracted and it waits the full 1.0 s.
        next.after(step.armAfter - (step.between ? kBetween : 0.0)).then([this, tool] {
            arm(tool);
            if (const char* speech = kToolSteps[tool].speech) playEffect(speech);
        });
        next.run();
        // Rows with a delay leave here, so `expression` and `shake` take effect only in rows whose
        // armAfter is 0.
        return;
    }
    // Only the spray's row has an in-between animation, and it has left above. For the present
    // rows the chain is therefore empty here and run() does nothing.
    next.run();
    arm(tool);
    if (step.expression) expression();
    Node* machine = toolNode_[Machine0];
    if (step.shake == Shake::Eased) shakeNodeEase(machine, 0.0f, kShakeDy, kShakeTime);
    if (step.shake == Shake::Plain) shakeNode(machine, 0.0f, kShakeDy, kShakeTime);
}

void GamePlaySceneJeweleryMaking::arm(Tool finished) {
    const ToolStep& step = kToolSteps[finished];
    // kTools is an end mark and not a tool, so it must be caught before it is used as an index
    // into armed_.
    if (step.next == kTools) {
        armBigStone();
    } else {
        armed_[step.next] = true;
    }
    if (step.hint) main_->play(step.hint, true);
}

// The flag stays set until the stone is joined, so a stone let go too early can be picked up
// again.
void GamePlaySceneJeweleryMaking::armBigStone() { bigStoneArmed_ = true; }

void GamePlaySceneJeweleryMaking::grabBigStone(const Touch& touch, Vec2 at) {
    // claimDrag comes last in the test, so a touch that misses the stone, or comes before it is
    // armed, claims nothing.
    if (!bigStoneArmed_ || !hits(stoneCircle_, at) || !claimDrag(touch, kBigStoneItem)) return;
    playEffect("sounds/selection.mp3");
    handP_->setOpacity(255);
    // A grab while the stone is still going back to its rest takes it from there.
    stoneCircle_->stopActions();
    cut_->stopActions();
    bigStoneDragging_ = true;
}

void GamePlaySceneJeweleryMaking::pressCategories(Vec2 at) {
    // Tested whether shown or not: the node tree's animations decide where they are.
    ItemGrid& grid = *itemGrid();
    int i = grid.categoryAt(at);
    // A negative index means that no category button lies under the finger.
    if (i < 0) return;
    if (i == kBracelet) moveBraceletButton();
    log::debug("button clicked %d", i);
    grid.openCategory(i);
    particles().click->stop();
    particles().moveTrail->stop();
}

void GamePlaySceneJeweleryMaking::moveBraceletButton() {
    Node* button = buttons_[kBracelet];
    // Pressed before "crownCome" has ended, the button's present place becomes its home, and the
    // animation's end then leaves that value alone. An absolute target keeps repeated presses from
    // adding up: with a home at x 300, the first and the second press both lead to 200.
    if (!braceletButtonHomeKnown_) {
        braceletButtonHome_ = button->position();
        braceletButtonHomeKnown_ = true;
    }
    // Every press sends it to the same place, 100 points left of where it came in.
    button->run(new MoveTo(kButtonMove, braceletButtonHome_ - Vec2{kButtonShift, 0.0f}));
}

bool GamePlaySceneJeweleryMaking::flipUp(const Touch& touch) {
    if (!itemGrid()->flipUp(touch)) return false;
    particles().click->stop();
    // This touch never ends here: its star stops now.
    particles().starTrail->stop();
    return true;
}

bool GamePlaySceneJeweleryMaking::flipDown(const Touch& touch) {
    if (!itemGrid()->flipDown(touch)) return false;
    particles().click->stop();
    particles().moveTrail->stop();
    particles().starTrail->stop();
    return true;
}

void GamePlaySceneJeweleryMaking::tapDone(const Touch& touch) {
    // The button's box is in the grid's space, so the touch is converted to that space first. The
    // visibility test keeps a button inside a hidden grid from reacting.
    if (!ItemGrid::effectivelyVisible(done_) || !done_->boundingBox().containsPoint(touch.locationIn(*grid_))) return;
    // One step a tap: with the colour already chosen the second waits for the next tap.
    if (firstDonePending_) {
        firstDonePending_ = false;
        gridFunOut();
        main_->play("bracelateCome", false);
        expression();
        scaleUpDown(buttons_[kBracelet], 0.4f, 1.1f, 1.0f);
    } else if (secondDonePending_) {
        secondDonePending_ = false;
        gridFunOut();
        main_->play("bracelateBtnOut", false);
        // From here grabStones reacts. Both flags are now used up, so further taps on the button
        // do nothing.
        stoneAvailable_.fill(true);
    }
}

void GamePlaySceneJeweleryMaking::pickItem(const Touch& touch) {
    ItemGrid& grid = *itemGrid();
    // Only the shown page's thumbnails are visible: one pick at most.
    if (ItemGrid::Pick picked = grid.thumbnailAt(touch)) grid.pick(picked);
}

void GamePlaySceneJeweleryMaking::itemPicked(int category, const ItemGrid::Pick& picked) {
    // Picks outside the bracelet put their image straight on the category's target. A bracelet
    // pick is read in two ways: the first chooses a colour and puts nothing on, and the ones after
    // it choose a band in that colour.
    if (category != kBracelet) {
        lastApplied_ = itemGrid()->imageFor(category, picked.index);
        updateTexture(category, lastApplied_, picked.thumbnail, targets_[category], picked.index);
    } else if (colourPending_) {
        chooseColour(picked.index);
    } else {
        applyBand(picked.thumbnail, picked.index);
    }
}

void GamePlaySceneJeweleryMaking::chooseColour(int n) {
    playEffect("sounds/jewelry-making/colour-sleect.mp3");
    colour_ = n;
    colourPending_ = false;
    // Opens the second "done" step. It depends on the colour alone, so the player may go on
    // without picking a band.
    secondDonePending_ = true;
    // The band's thumbnails now show the six bands in that colour.
    ItemGrid& grid = *itemGrid();
    // k runs through all pages and is split into page and slot: with three slots to a page, k = 4
    // is page 1, slot 1. Slots without a thumbnail are skipped.
    for (int k = 0; k < kPages * kSlots; ++k) {
        if (Sprite* thumb = grid.thumbnail(kBracelet, k / kSlots, k % kSlots)) {
            thumb->setTexture(bandImage(colour_, k));
            // These are the same pictures that applyBand puts on the bracelet, not ones from
            // "small/", so they are scaled down to a quarter.
            thumb->setScale(kColourThumbnail);
        }
    }
}

void GamePlaySceneJeweleryMaking::applyBand(Sprite* thumbnail, int n) {
    playEffect("sounds/jewelry-making/colour-sleect.mp3");
    lastApplied_ = bandImage(colour_, n);
    updateTexture(kBracelet, lastApplied_, thumbnail, targets_[kBracelet], n);
}

void GamePlaySceneJeweleryMaking::tapTick(Vec2 at) {
    // The scale is tested as well as the box, because the tick waits in the tree at scale 0 until
    // showTick brings it up.
    if (tick_->scale() <= kTickShown || !hits(tick_, at)) return;
    tick_->stopActions();
    tick_->setVisible(false);
    tick_->setScale(0.0f);
    particles().endScene->restart();
    grid_->setScale(0.0f);
    grid_->setVisible(false);
    main_->play("gOut", false);
    // From here refusesTouch turns new touches away and the guard of chain() fails, so steps still
    // waiting do nothing. If the tick is tapped within a second of the lock closing, for example,
    // "lockBack" no longer plays over "gOut".
    finished_ = true;
    playEffect("pick.mp3");
    playEffect("when-wear-dress.mp3");
    playEffect("wear-dress.mp3");
    // The one chain that still runs once the level is finished.
    steps().after(kFinale).then([this] { finale(); }).run();
}

void GamePlaySceneJeweleryMaking::grabStones(const Touch& touch, Vec2 at) {
    for (int k = 0; k < kStones; ++k) {
        // The stones hang under the bracelet's grid while `at` is not in that grid's space, so
        // getChildRect supplies the box. Placed stones are no longer available and are passed
        // over.
        if (!stoneAvailable_[k] || !getChildRect(braceletGrid_, stone_[k]).containsPoint(at)) continue;
        if (!claimDrag(touch, stoneItem(k))) continue;
        playEffect("sounds/jewelry-making/braslet-stone-dragged.mp3");
        // Grabbed again on its way back: the return ends here.
        stone_[k]->stopActions();
        stoneDragging_[k] = true;
        // Shows the slot this stone belongs to as a faint preview. dropStone hides it again, and
        // placeStone makes it solid.
        stonePlace_[k]->setVisible(true);
        stonePlace_[k]->setOpacity(kPreview);
    }
}

void GamePlaySceneJeweleryMaking::closeLock(Vec2 at) {
    if (!lockArmed_ || !getChildRect(lockBg_, strip_).containsPoint(at)) return;
    playEffect("sounds/jewelry-making/big-stone-apply.mp3");
    handLock_->setVisible(false);
    handLock_->setOpacity(0);
    // Cleared at once, so a second tap on the strip can't start the closing chain again.
    lockArmed_ = false;
    strip_->run(new RotateTo(kStripTurns, 0.0f));
    chain()
        .after(kLockClosed)
        .then([this] {
            playEffect("sounds/jewelry-making/chain-select.mp3");
            lockParticle_->setVisible(true);
            playEffect("sounds/completion.mp3");
            // One of the two ways to the tick; the other is a necklace piece landing. The tick can
            // be tapped from this moment, before the lock has gone back.
            showTick();
        })
        .after(kLockBack)
        .then([this] {
            lockParticle_->setVisible(false);
            main_->play("lockBack", false);
            done_->setVisible(false);
        })
        .run();
}

void GamePlaySceneJeweleryMaking::finale() { levelEnd(); }

// --- touch-move --------------------------------------------------------------------------

void GamePlaySceneJeweleryMaking::ownTouchMoved(const Touch& touch, Vec2 at) {
    particles().starTrail->setPosition(at);
    if (bigStoneDragging_) dragBigStone(touch);
    for (int k = 0; k < kStones; ++k) {
        if (stoneDragging_[k]) dragStone(k, touch);
    }
}

// The stone and its cut follow the finger together, each in its own parent's space. The join
// happens during the move, as soon as the boxes overlap, without waiting for the finger to lift.
void GamePlaySceneJeweleryMaking::dragBigStone(const Touch& touch) {
    if (Node* parent = stoneCircle_->parent()) stoneCircle_->setPosition(touch.locationIn(*parent));
    if (Node* parent = cut_->parent()) cut_->setPosition(touch.locationIn(*parent));
    if (stoneCircle_->boundingBox().intersectsRect(dummyRect_->boundingBox())) joinBigStone();
}

void GamePlaySceneJeweleryMaking::joinBigStone() {
    playEffect("sounds/jewelry-making/big-stone-apply.mp3");
    handP_->setOpacity(0);
    // The finger is still down here. Clearing this flag keeps further moves from joining the stone
    // again, and keeps the touch's end from sending it back to its rest.
    bigStoneDragging_ = false;
    endDrag();
    bigStoneArmed_ = false;
    stoneCircle_->setVisible(false);
    cut_->setVisible(false);
    // The dragged pieces are hidden and the crown's own stone takes their place, so it then moves
    // along with the crown.
    crownStone_->setVisible(true);
    chain()
        .after(kJoinChord)
        .then([this] { successChord("sounds/jewelry-making/speaking/when-joined-big-stone.mp3"); })
        .after(kCrownComes)
        .then([this] { main_->play("crownCome", false); })
        .run();
}

void GamePlaySceneJeweleryMaking::dragStone(int k, const Touch& touch) {
    stone_[k]->setPosition(touch.locationIn(*braceletGrid_));
    // Stone and slot have different parents, so both boxes go through getChildRect before they are
    // compared. Stone k is tested against slot k alone and can't land in another's place.
    if (getChildRect(braceletGrid_, stone_[k]).intersectsRect(getChildRect(braceletBack_, stonePlace_[k]))) {
        placeStone(k);
    }
}

void GamePlaySceneJeweleryMaking::placeStone(int k) {
    // The remainder is 0 to 4 and the sound numbers start at 1: a draw of 7 gives 2, and so sound
    // 3.
    playEffect(stonesSound(static_cast<int>(Random::next() % 5) + 1));
    stone_[k]->setVisible(false);
    // With both flags cleared the stone can't be grabbed again, and lifting the finger won't run
    // dropStone, which would hide the filled slot.
    stoneAvailable_[k] = false;
    stoneDragging_[k] = false;
    endDrag();
    stonePlace_[k]->setOpacity(255);
    stonePlace_[k]->setVisible(true);
    stonePlaced_[k] = true;
    bool all = true;
    for (bool placed : stonePlaced_) all = all && placed;
    if (all) braceletComplete();
}

void GamePlaySceneJeweleryMaking::braceletComplete() {
    chain()
        .after(kBraceletComplete)
        .then([this] {
            // Cleared so that the completion runs once.
            stonePlaced_[0] = false;
            main_->play("bracelateComplete", false);
        })
        .after(kLockComes)
        .then([this] {
            main_->play("lockCome", false);
            // The lock takes a tap from here, 1.75 s after the last stone was placed.
            lockArmed_ = true;
            main_->play("handArrow", true);
        })
        .run();
}

// --- touch-up and cancel -------------------------------------------------------------------

void GamePlaySceneJeweleryMaking::ownTouchEnded(const Touch& touch, Vec2) {
    particles().starTrail->stop();
    particles().click->stop();
    // Only pieces still marked as dragged go back; joinBigStone and placeStone clear their marks
    // when a piece reaches its goal.
    if (bigStoneDragging_) dropBigStone();
    for (int k = 0; k < kStones; ++k) {
        if (stoneDragging_[k]) dropStone(k);
    }
}

void GamePlaySceneJeweleryMaking::dropBigStone() {
    handP_->setOpacity(0);
    // bigStoneArmed_ is left set, so the stone can be caught during this half second; grabBigStone
    // then stops both moves.
    cut_->run(new MoveTo(kReturn, kCutRest));
    stoneCircle_->run(new MoveTo(kReturn, kStoneRest));
    bigStoneDragging_ = false;
}

void GamePlaySceneJeweleryMaking::dropStone(int k) {
    stoneDragging_[k] = false;
    stonePlace_[k]->setVisible(false);
    // The stone remains available and returns to its own slot in the grid, from which it can be
    // dragged again.
    stone_[k]->run(new MoveTo(kReturn, kStoneSlots[k]));
}

// --- the item flight's landing -------------------------------------------------------------

void GamePlaySceneJeweleryMaking::itemLanded(int category, const std::string& image, Node* target, int index) {
    playEffect(stonesSound(static_cast<int>(Random::next() % 5) + 1));
    SceneFrame::itemLanded(category, image, target, index);
    // Only the first crown style takes away the stone that joinBigStone put on show; the other
    // categories leave it as it is.
    if (category == kCrownStyle0) crownStone_->setVisible(false);
    // A necklace piece: the level may end.
    if (category > kLastBraceletCategory) showTick();
}

// --- shared bits ---------------------------------------------------------------------------

Steps GamePlaySceneJeweleryMaking::chain() {
    // The steps capture a bare `this`, so the guard has to find out first whether the level still
    // exists. It does so through a Weak, and it also stops the steps once the level is leaving or
    // finished. Plain timed actions in a chain are not guarded.
    Weak<GamePlaySceneJeweleryMaking> self(this);
    return Steps(this, [self] {
        Self* level = self.get();
        return level && !level->isLeaving() && !level->finished_;
    });
}

void GamePlaySceneJeweleryMaking::successChord(const std::string& first) {
    playEffect(first);
    playRandomCheer();
    celebrateStep();
}

void GamePlaySceneJeweleryMaking::expression() {
    // The remainder is 0 or 1, which picks "exp_0" or "exp_1".
    girl_.action->play(numbered("exp_", static_cast<int>(Random::next() % 2)), false);
}

void GamePlaySceneJeweleryMaking::showTick() {
    // A pop-in still running would take the scale back.
    tick_->stopActions();
    tick_->setScale(1.0f);
    tick_->setVisible(true);
}

// Callers pass 1 to 5: the tool table uses 1 to 4, and the random picks use the whole range.
std::string GamePlaySceneJeweleryMaking::stonesSound(int n) {
    return numbered("sounds/jewelry-making/randomly-apply-on-neckals-stones (", n, ").mp3");
}
