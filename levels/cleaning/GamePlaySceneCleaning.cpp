/*
 * Plays the shop level as a chain of steps in which flags say what may be touched. A touch-down
 * tests the flag and the box of one piece after another; a tap that advances the level clears its
 * own flag, starts timelines and sounds, and leaves a timed chain to set the flag of the next
 * step. The broom and the tools are dragged, so their progress is made in the move handler, and
 * the touch-up handler sends back what is still held. buildContent loads the shop tree that the
 * lookups of finishContent search, so it has to run first.
 */
#include "levels/cleaning/GamePlaySceneCleaning.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/core/random.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/stitching/GamePlaySceneStitching.h"
#include "shell/ScreenFactory.h"
#include "shell/Numbered.h"

using namespace loom;

namespace {

constexpr const char* kShopTree = "cleaning.csb";
constexpr const char* kGirlFile = "g_cleaning.csb";
constexpr const char* kAssistantFile = "g_cleaning_0.csb";
constexpr const char* kBoyFile = "boy_0.csb";

// The broom rests here and leaves here once the floor is clean.
constexpr Vec2 kBroomRest{100.0f, 280.0f};
// floorClean starts the move to this point from wherever the finger had the broom, not from
// kBroomRest.
constexpr Vec2 kBroomGone{-200.0f, 280.0f};
// Used both for the broom's flight back to its rest and for its final exit.
constexpr double kBroomMoves = 0.2;
// The dirt fades by one per broom stroke over it; below this the floor is clean (from
// 255 that is the 246th stroke).
constexpr int kFloorClean = 10;

// The broom takes the drag as an item of its own, after the four tools.
constexpr int kBroomItem = GamePlaySceneCleaning::kTools;

// The picked cover lands on the table.
constexpr Vec2 kTableTop{530.0f, 465.0f};

// Shakes and pulses that wait for a tap.
constexpr float kButtonShake = 10.0f;
constexpr float kToolShake = 7.0f;
constexpr float kShakeSeconds = 0.4f;
constexpr float kPulseSeconds = 0.4f;
constexpr float kPulseUp = 1.1f;
constexpr float kPulseDown = 1.0f;
constexpr double kTickPops = 0.2;

// Seconds between the steps, in the order the level runs.
constexpr double kGirlComesIn = 2.0;
// Each delay counts from the step before it, and the autoplay script waits for their sums. From
// the clean floor to the first measuring it is 0.2 + 1.0 + 3.0 + 1.33 = 5.53 s, and the script
// waits 5.6 s; a longer delay here needs a longer wait there, or the scripted tap comes while the
// flag is still false and is lost.
constexpr double kAssistantSaysHello = 0.66;
constexpr double kBroomComesIn = 3.0;
constexpr double kBroomReady = 1.0;
constexpr double kCustomerPops = 1.0;
constexpr double kMeasuringComesIn = 3.0;
constexpr double kMeasureReady = 1.33;
constexpr double kNextPage = 0.66;
constexpr double kCardMachineComes = 2.5;
constexpr double kCardMachineReady = 2.166;
constexpr double kNextCard = 0.33;
constexpr double kStripAfterPaying = 2.166;
constexpr double kStepReady = 1.0;
constexpr double kButtonSound = 0.2;
constexpr double kFirstToolShakes = 1.5;
constexpr double kNextToolShakes = 0.7;
constexpr double kStripAfterTools = 1.0;
constexpr double kMachineReady = 1.0;
constexpr double kWrenchSounds = 0.5;
constexpr double kMachineRepaired = 3.0;
constexpr double kGridReady = 0.66;
constexpr double kStripLeaves = 0.66;
constexpr double kLevelEnds = 1.0;

// The three step buttons of the strip: what a tap on each brings in.
enum StepButton { kToolsButton = 0, kMachineButton = 1, kCoverButton = 2 };

// One beat of a measuring: a wait, then a sound.
struct Beat {
    // Counted from the beat before, not from the start of the measuring.
    double after;
    const char* sound;
};
// The sounds fall 1.0, 2.66 and 4.66 s after the tap.
constexpr std::array<Beat, 3> kFirstMeasureBeats{{{1.0, "measurement.mp3"},
                                                  {1.66, "measurement.mp3"},
                                                  {2.0, "measurement.mp3"}}};
// After the first measuring's last beat, the second is ready.
constexpr double kSecondMeasureReady = 1.34;
constexpr std::array<Beat, 2> kSecondMeasureBeats{{{1.0, "measurement.mp3"}, {2.0, "measurement.mp3"}}};
// After the second measuring's last beat: the assistant, her thanks, she leaves, the book.
constexpr double kAssistantComesForward = 3.5;
constexpr double kAssistantThanks = 0.66;
constexpr double kAssistantLeaves = 3.0;
constexpr double kBookComesIn = 0.33;
constexpr double kBookReady = 2.0;

FrameValues cleaningValues() {
    // The second argument is the factory of the scene that follows this level.
    FrameValues v = FrameValues::forLevel(2, &GamePlaySceneStitching::createScene);
    // A picked cover flies onto the table and keeps the shop still until it settles.
    v.flightLandsAt = kTableTop;
    v.flightClosesGate = true;
    return v;
}

}  // namespace

GamePlaySceneCleaning::GamePlaySceneCleaning() : SceneFrame(cleaningValues()) {}

GamePlaySceneCleaning* GamePlaySceneCleaning::create() { return createScreen<GamePlaySceneCleaning>(); }

Scene* GamePlaySceneCleaning::createScene() { return createScreenScene<GamePlaySceneCleaning>(); }

// --- building the shop -----------------------------------------------------------------

void GamePlaySceneCleaning::buildContent() {
    // The shop has to be loaded before the girl, because loadGirl looks for her node under shop_.
    resetProgress();
    createParticles();
    loadShop();
    loadGirl();
}

void GamePlaySceneCleaning::resetProgress() {
    buttonsIn_ = broomReady_ = sweeping_ = false;
    measureReady_.fill(false);
    bookReady_.fill(false);
    payReady_.fill(false);
    stepActive_.fill(false);
    toolsReady_ = false;
    // A tool is loose until it lies in the box. The member starts out all false, so without this
    // fill touchTool would refuse the tools and the loop in placeTool would take the work as done
    // after the first one.
    toolLoose_.fill(true);
    toolDragging_.fill(false);
    machineReady_ = gridActive_ = false;
    // 0 is also the index of a tool, which does no harm: the handlers look at toolDragging_ before
    // they act on current_.
    current_ = 0;
}

void GamePlaySceneCleaning::createParticles() {
    addLevelParticles(ParticleOrder::ClickThenChange);
    // The level end and the photo burst with "endScene"; so does a cover on the table.
    setFlightEffects(particles().moveTrail, particles().endScene);
}

void GamePlaySceneCleaning::loadShop() {
    // Everything plays on the first timeline; the second only runs beside it.
    const LoadedRoot root = loadLevelRoot(kShopTree);
    shop_ = root.tree;
    // room_ is the timeline of the whole shop; the entrances and exits of people, broom and
    // measuring button are clips on it.
    room_ = root.timeline;
}

void GamePlaySceneCleaning::loadGirl() {
    girl_ = loadCharacter(shop_, "mainGirl", kGirlFile);
}

void GamePlaySceneCleaning::finishContent() {
    // The helpers come first because they set strip_, under which the cover cells, the step
    // buttons and the tick are looked up. lookUpMachine also needs girl_, which buildContent has
    // filled by then.
    lookUpHelpers();
    loadPeople();
    lookUpShopPieces();
    lookUpCoverCells();
    lookUpStepButtons();
    lookUpTools();
    lookUpMachine();
}

void GamePlaySceneCleaning::lookUpHelpers() {
    dumy_ = spritePiece(shop_, "dumy");
    // While a tool is dragged, this sprite stands in for it; placeTool hides it again.
    setDragProxy(dumy_);
    touchLoc_ = pieceAt(shop_, "touchLoc");
    indication_ = attachTimeline(pieceAt(shop_, "indication"), "indication.csb");
    strip_ = pieceAt(shop_, "btns");
    stripTimeline_ = attachTimeline(strip_, "cleaningBtn.csb");
}

void GamePlaySceneCleaning::loadPeople() {
    // The assistant only breathes; the boy acts on his first timeline.
    assistant_ = loadCharacter(shop_, "mainD", kAssistantFile).idle;
    // Only the timelines of these two are kept, since no later step needs their nodes.
    boyAct_ = loadCharacter(shop_, "mainBoy", kBoyFile).action;
}

void GamePlaySceneCleaning::lookUpShopPieces() {
    broom_ = pieceAt(shop_, "broom");
    dirt_ = spritePiece(shop_, "dirt");
    dirtPar_ = particlesUnder(shop_, "dirtPar");
    // Stays off until the first stroke over the dirt; sweepMove starts it.
    dirtPar_->stop();
    mBtn_ = pieceAt(shop_, "mBtn");
    book_ = pieceAt(shop_, "book");
    bookTimeline_ = attachTimeline(book_, "dressBook.csb");
    hearts_ = attachTimeline(pieceAt(shop_, "heart"), "hearts.csb");
    pay_ = pieceAt(shop_, "pay");
    payTimeline_ = attachTimeline(pay_, "payMachine.csb");
    Node* toolBox = pieceAt(shop_, "toolBox");
    toolBox_ = attachTimeline(toolBox, "toolBox.csb");
    table_ = spritePiece(shop_, "table");
    Node* machine = pieceAt(shop_, "machineR");
    machine_ = attachTimeline(machine, "machineR.csb");
    bgMachine_ = pieceAt(shop_, "bgMachine");
    // The clip loops from the start while the node is hidden, so the machine is already running
    // when repairMachine makes it visible.
    attachTimeline(bgMachine_, "bgMachine_0.csb")->play("working", true);
    bgMachine_->setVisible(false);
}

void GamePlaySceneCleaning::lookUpCoverCells() {
    for (int n = 0; n < kCovers; ++n) cells_[n] = pieceAt(strip_, numbered("item_", n));
}

void GamePlaySceneCleaning::lookUpStepButtons() {
    for (int n = 0; n < kStepButtons; ++n) {
        stepActive_[n] = false;
        // The buttons are children of the strip, so their boxes are in the strip's space and not
        // in the shop's.
        buttons_[n] = pieceAt(strip_, numbered("btn_", n));
        buttonGlow_[n] = particlesUnder(buttons_[n], "part");
        buttonGlow_[n]->stop();
    }
}

void GamePlaySceneCleaning::lookUpTools() {
    Node* toolBox = pieceAt(shop_, "toolBox");
    for (int n = 0; n < kTools; ++n) {
        toolLoose_[n] = true;
        toolDragging_[n] = false;
        tools_[n] = pieceAt(toolBox, numbered("item_", n));
        // The places are the tools' pictures inside the box, two levels further down than the
        // loose tools of the same number. placeTool makes the matching one opaque.
        places_[n] = pieceAt(toolBox, numbered("bg/box/item_", n));
    }
}

void GamePlaySceneCleaning::lookUpMachine() {
    tick_ = pieceAt(strip_, "tickBtn");
    // A scale and not a visibility flag hides the tick, because the touch test goes by its
    // bounding box alone.
    tick_->setScale(0.0f);
    screw_ = pieceAt(shop_, "machineR/screw");
    spritePiece(girl_.node, "center/uBody/dressB/dR")->setVisible(false);
    spritePiece(girl_.node, "center/dBody/dR")->setVisible(false);
}

// --- the intro -------------------------------------------------------------------------

void GamePlaySceneCleaning::intro() {
    // The broom is ready 2.0 + 0.66 + 3.0 + 1.0 = 6.66 s after this chain starts. Until then
    // buttonsIn_ and broomReady_ are false, so taps change nothing.
    steps()
        .after(kGirlComesIn)
        .then([this] { room_->play("charIn", false); })
        .after(kAssistantSaysHello)
        .then([this] {
            assistant_->play("pop_0", false);
            playEffect("popUps/popup (3).mp3");
        })
        .after(kBroomComesIn)
        .then([this] {
            room_->play("inComing_0", false);
            playEffect("jump_0.mp3");
        })
        .after(kBroomReady)
        .then([this] {
            room_->play("ready_0", true);
            broomReady_ = true;
            // Opens the loop in ownTouchBegan for the rest of the level; from here on the flags of
            // the single steps decide what reacts.
            buttonsIn_ = true;
            playEffect("wrench-use.mp3");
        })
        .run();
}

// --- touch-down --------------------------------------------------------------------------

bool GamePlaySceneCleaning::ownTouchBegan(const Touch& touch, Vec2 at) {
    // Only a grab ends the touch-down early; every other hit lets it go on down the list.
    if (buttonsIn_) {
        // One loop serves lists of different lengths: kCovers, 5, is the longest, and the tests on
        // n keep the shorter arrays from being read past their end. With n = 3, for example, only
        // a tool and a cover cell are tested. A touch cannot do two steps of one kind in the same
        // pass, since the flag for n + 1 is set by a delayed chain and not by the tap itself.
        for (int n = 0; n < kCovers; ++n) {
            if (n < kStepButtons) touchStepButton(n, touch);
            if (n < kMeasures) touchMeasure(n, at);
            if (n < kBookPages) touchBook(n, at);
            if (n < kCardClicks) touchCardMachine(n, at);
            if (n < kTools && touchTool(n, touch, at)) return true;
            touchCoverCell(n, at);
        }
    }
    // Tested outside the buttonsIn_ block because it has its own flag. A broom that is taken ends
    // the pass, so the same touch cannot also hit the tick or the screw.
    if (touchBroom(touch, at)) return true;
    touchTick(at);
    touchScrew(at);
    return true;
}

void GamePlaySceneCleaning::touchStepButton(int n, const Touch& touch) {
    // The strip's buttons are tested in the strip's own space.
    if (!stepActive_[n] || !hitInParent(buttons_[n], touch)) return;
    // Step buttons and tools share current_, so a 0 here may mean the tools' button or the first
    // tool; toolDragging_ tells the two apart.
    current_ = n;
    tapStepButton(n);
    switch (n) {
        case kToolsButton:
            bringToolBox();
            break;
        case kMachineButton:
            bringSewingMachine();
            break;
        // n is below kStepButtons, so only kCoverButton is left here.
        default:
            openCoverGrid();
            break;
    }
    playEffect("jump_1.mp3");
    steps().after(kButtonSound).then([this] { playEffect("move_sound.mp3"); }).run();
}

void GamePlaySceneCleaning::tapStepButton(int n) {
    // Cleared before anything else happens, so a second tap on the same button finds the step
    // closed.
    stepActive_[n] = false;
    playEffect("pick.mp3");
    // Stops what still runs on the button, such as the shake from enableStep, before its scale is
    // put back to 1.
    buttons_[n]->stopActions();
    buttons_[n]->setScale(1.0f);
    buttonGlow_[n]->stop();
}

void GamePlaySceneCleaning::bringToolBox() {
    // Set at once and not after the box has come in: a tool can be taken before its shake, which
    // is only a hint. The autoplay does so, dragging the first tool 1 s after the tap while the
    // first shake comes at 1.5 s.
    toolsReady_ = true;
    toolBox_->play("inComing", false);
    stripTimeline_->play("outGoing", false);
    // Each loose tool starts to shake in turn.
    Steps shakes = steps();
    for (int n = 0; n < kTools; ++n) {
        // The shakes start 1.5, 2.2, 2.9 and 3.6 s after the tap. n is captured by value because
        // the loop is long over when they run.
        shakes.after(n == 0 ? kFirstToolShakes : kNextToolShakes).then([this, n] {
            shakeNodeEase(tools_[n], 0.0f, kToolShake, kShakeSeconds);
        });
    }
    shakes.run();
}

void GamePlaySceneCleaning::bringSewingMachine() {
    stripTimeline_->play("outGoing", false);
    machine_->play("inComing", false);
    steps()
        .after(kMachineReady)
        .then([this] {
            // The screw belongs to the machine's tree and moves in with it, so it takes taps only
            // from here, 1 s after the button.
            machineReady_ = true;
            machine_->play("ready", false);
        })
        .run();
}

void GamePlaySceneCleaning::openCoverGrid() {
    stripTimeline_->play("gridIn", false);
    // Unlike the other two steps, the strip does not leave here, since the cover grid is part of
    // it; confirmCover sends it away. The delay keeps a tap during the slide-in from picking a
    // cover.
    steps().after(kGridReady).then([this] { gridActive_ = true; }).run();
}

void GamePlaySceneCleaning::touchMeasure(int n, Vec2 at) {
    // Both measurings use the same button; the flag that is set decides which of the two a tap
    // starts.
    if (!measureReady_[n] || !mBtn_->boundingBox().containsPoint(at)) return;
    measureReady_[n] = false;
    reSetNode(mBtn_);
    playEffect("pick.mp3");
    room_->play(numbered("click_", n), false);
    girl_.action->play(numbered("measure_", n), false);
    if (n == 0) {
        firstMeasureDone();
    } else {
        secondMeasureDone();
    }
}

void GamePlaySceneCleaning::firstMeasureDone() {
    Steps beats = steps();
    // beat is copied into the step, because the loop's reference must not be relied on when the
    // sound plays seconds later.
    for (const Beat& beat : kFirstMeasureBeats) beats.after(beat.after).then([this, beat] { playEffect(beat.sound); });
    beats.after(kSecondMeasureReady)
        .then([this] {
            // Comes 1.0 + 1.66 + 2.0 + 1.34 = 6.0 s after the first tap. Until then the button
            // ignores taps, as flag 0 is already cleared.
            measureReady_[1] = true;
            pulseMeasuringButton();
            playEffect("treatment_board.mp3");
            particles().endScene->restart();
        })
        .run();
}

void GamePlaySceneCleaning::secondMeasureDone() {
    // The chain runs from the second tap to the open book: 1.0 + 2.0 + 3.5 + 0.66 + 3.0 + 0.33 +
    // 2.0 = 12.49 s. The assistant's visit is only shown on the way and waits for no touch.
    Steps beats = steps();
    for (const Beat& beat : kSecondMeasureBeats) beats.after(beat.after).then([this, beat] { playEffect(beat.sound); });
    beats.after(kAssistantComesForward)
        .then([this] {
            room_->play("charIn_0", false);
            playEffect("whooshOut.mp3");
        })
        .after(kAssistantThanks)
        .then([this] {
            assistant_->play("pop_4", false);
            playEffect("popUps/popup (1).mp3");
        })
        .after(kAssistantLeaves)
        .then([this] { room_->play("charOut_0", false); })
        .after(kBookComesIn)
        .then([this] {
            bookTimeline_->play("inComing", false);
            playEffect("jump_0.mp3");
        })
        .after(kBookReady)
        .then([this] {
            bookTimeline_->play("ready_0", true);
            bookReady_[0] = true;
        })
        .run();
}

void GamePlaySceneCleaning::touchBook(int n, Vec2 at) {
    // The pages are turned strictly in order, as flag n + 1 is set only by the chain that page n
    // starts.
    if (!bookReady_[n] || !book_->boundingBox().containsPoint(at)) return;
    bookReady_[n] = false;
    playEffect("pick.mp3");
    bookTimeline_->play(numbered("click_", n), false);
    // The last page has no successor: going on would set bookReady_[3] in an array of three. It
    // hands over to the card machine instead.
    if (n == kBookPages - 1) {
        lastPageTurned();
        return;
    }
    girl_.action->play("exp_0", false);
    steps()
        .after(kNextPage)
        .then([this, n] {
            bookReady_[n + 1] = true;
            bookTimeline_->play(numbered("ready_", n + 1), true);
        })
        .run();
}

void GamePlaySceneCleaning::lastPageTurned() {
    girl_.action->play("exp_1", false);
    hearts_->play("ani", false);
    steps()
        .after(kCardMachineComes)
        .then([this] {
            payTimeline_->play("inComing", false);
            girl_.action->play("pay", false);
            playEffect("jump_0.mp3");
        })
        .after(kCardMachineReady)
        .then([this] {
            // Comes 2.5 + 2.166 = 4.666 s after the last page; the machine is seen sliding in
            // before it takes a tap.
            payReady_[0] = true;
            payTimeline_->play("ready_0", true);
        })
        .run();
}

void GamePlaySceneCleaning::touchCardMachine(int n, Vec2 at) {
    if (!payReady_[n] || !pay_->boundingBox().containsPoint(at)) return;
    payReady_[n] = false;
    payTimeline_->play(numbered("click_", n), false);
    playEffect("pick.mp3");
    playEffect("card-insert.mp3");
    // As with the book, leaving here keeps n + 1 inside the array. The third tap, n = 2, completes
    // the payment.
    if (n == kCardClicks - 1) {
        cardAccepted();
        return;
    }
    steps()
        .after(kNextCard)
        .then([this, n] {
            payReady_[n + 1] = true;
            payTimeline_->play(numbered("ready_", n + 1), true);
        })
        .run();
}

void GamePlaySceneCleaning::cardAccepted() {
    playEffect("items-dragged.mp3");
    // The tools' button opens 2.166 + 1.0 = 3.166 s after the third tap. The extra second lets the
    // strip slide in before its button can be hit.
    steps()
        .after(kStripAfterPaying)
        .then([this] {
            stripTimeline_->play("inComing", false);
            playEffect("jump_0.mp3");
            room_->play("outGoing_0", false);
        })
        .after(kStepReady)
        .then([this] { enableStep(kToolsButton); })
        .run();
}

bool GamePlaySceneCleaning::touchTool(int n, const Touch& touch, Vec2 at) {
    // Loose tools wait in the shop from the start: only once the tool box has been
    // asked for can they be put away.
    if (!toolsReady_ || !toolLoose_[n] || toolDragging_[n] || !tools_[n]->boundingBox().containsPoint(at)) {
        return false;
    }
    // The drag state is set only after grab has accepted the touch, so a refused touch leaves the
    // tool as it was.
    if (!grab(touch, n, tools_[n], numbered("scenes/cleaning/item_", n, ".png"), at)) return false;
    current_ = n;
    toolDragging_[n] = true;
    playEffect("pick.mp3");
    indication_->play("ani_6", true);
    particles().moveTrail->setPosition(at);
    particles().moveTrail->restart();
    // Ends the whole touch-down, so a touch where two tools overlap takes just the one with the
    // lower number.
    return true;
}

void GamePlaySceneCleaning::touchCoverCell(int n, Vec2 at) {
    // gridActive_ stays set after a pick, so another cover may be chosen until the tick is tapped.
    if (!gridActive_ || !cells_[n]->boundingBox().containsPoint(at)) return;
    playEffect("pick.mp3");
    // The first pick grows the tick from 0 to 1; on later picks it is already at 1 and stays
    // there.
    tick_->run(new Ease(Easing::CubicInOut, new ScaleTo(kTickPops, 1.0f)));
    // table_ is the target that itemLanded later gets back, and n the index of the cover.
    updateTexture(0, numbered("cleaning/table_", n, ".png"), cells_[n], table_, n);
    // The cover's number 0 picks the root's "gridOut" a second time, at the pick.
    room_->play("gridOut", false);
}

bool GamePlaySceneCleaning::touchBroom(const Touch& touch, Vec2 at) {
    // sweeping_ keeps a second finger from taking a broom that is already held.
    if (!broomReady_ || sweeping_ || !broom_->boundingBox().containsPoint(at)) return false;
    // A broom on its way back is taken from there: its hint does not start.
    if (!claimDrag(touch, kBroomItem)) return false;
    sweeping_ = true;
    playEffect("pick.mp3");
    // The broom jumps to the finger, and sweepMove then sets it to the same point as the finger
    // moves, with no grab offset kept.
    broom_->setPosition(at);
    room_->play("base", false);
    // Loops until stopAllEffect is called, by floorClean or by releaseBroom.
    playEffect("brush.mp3", true);
    particles().moveTrail->setPosition(at);
    particles().moveTrail->restart();
    return true;
}

void GamePlaySceneCleaning::touchTick(Vec2 at) {
    // While its scale is 0 (before the first cover) the tick's box is empty.
    if (!tick_->boundingBox().containsPoint(at)) return;
    // The tick needs no flag of its own: its scale is the gate, opened by the first pick and
    // closed again by confirmCover. So the level end is started once.
    confirmCover();
}

void GamePlaySceneCleaning::confirmCover() {
    // Tapped during its pop-in, the tick would otherwise grow back.
    tick_->stopActions();
    tick_->setScale(0.0f);
    stripTimeline_->play("gridOut", false);
    // From here no other cover can be picked while the strip leaves.
    gridActive_ = false;
    particles().endScene->restart();
    playEffect("pick.mp3");
    playEffect("cDone.mp3");
    playEffect("wear-dress.mp3");
    // levelEnd comes 0.66 + 1.0 = 1.66 s after the tap.
    steps()
        .after(kStripLeaves)
        .then([this] { stripTimeline_->play("outGoing", false); })
        .after(kLevelEnds)
        .then([this] { levelEnd(); })
        .run();
}

void GamePlaySceneCleaning::touchScrew(Vec2 at) {
    if (!machineReady_ || !screw_->boundingBox().containsPoint(at)) return;
    repairMachine();
}

void GamePlaySceneCleaning::repairMachine() {
    // A second tap on the screw would start the chain again and bring the strip in twice.
    machineReady_ = false;
    machine_->play("working", false);
    // The cover button opens 0.5 + 3.0 + 1.0 = 4.5 s after the tap on the screw.
    steps()
        .after(kWrenchSounds)
        .then([this] { playEffect("wrench-sound.mp3"); })
        .after(kMachineRepaired)
        .then([this] {
            stripTimeline_->play("inComing", false);
            playEffect("jump_0.mp3");
            playEffect("stitching-machine-place.mp3");
            machine_->play("outGoing", false);
            // The machine from the repair leaves in the same step as this one appears at its place
            // in the shop.
            bgMachine_->setVisible(true);
        })
        .after(kStepReady)
        .then([this] {
            enableStep(kCoverButton);
            playEffect("stitching-machine.mp3");
        })
        .run();
}

// --- touch-move --------------------------------------------------------------------------

void GamePlaySceneCleaning::ownTouchMoved(const Touch&, Vec2 at) {
    particles().starTrail->setPosition(at);
    if (sweeping_) sweepMove(at);
    // The range test comes first, as current_ is used as an index. A step button may have left its
    // number there, in which case toolDragging_ is false and nothing moves.
    if (current_ >= 0 && current_ < kTools && toolDragging_[current_]) toolMove(current_, at);
}

void GamePlaySceneCleaning::sweepMove(Vec2 at) {
    broom_->setPosition(at);
    particles().moveTrail->setPosition(at);
    // A stroke is one move event with the broom's box over the dirt's box, however short the move.
    // The test for 0 keeps the subtraction below from going under the range of the opacity.
    if (dirt_->opacity() == 0 || !broom_->boundingBox().intersectsRect(dirt_->boundingBox())) return;
    int left = dirt_->opacity() - 1;
    dirt_->setOpacity(static_cast<uint8_t>(left));
    // Restarted only once it has run out; a restart at every move would cut the dust short again
    // and again.
    if (!dirtPar_->isActive()) dirtPar_->restart();
    if (left < kFloorClean) floorClean();
}

void GamePlaySceneCleaning::floorClean() {
    // The finger is usually still down here, so the trail is stopped now and not at the touch-up.
    particles().moveTrail->stop();
    dirt_->setOpacity(0);
    // Has to come before the cheer: it ends the looping brush sound, and would silence the cheer
    // as well if it came after.
    stopAllEffect();
    playRandomCheer();
    // With this cleared, the coming touch-up does not call releaseBroom, which would fly the broom
    // back to its rest while it is leaving.
    sweeping_ = false;
    broomReady_ = false;
    celebrateStep();
    // The broom leaves, and the customer comes in for the measuring.
    stepsOn(broom_)
        .action(new MoveTo(kBroomMoves, kBroomGone))
        .then([this] {
            room_->play("inComing_1", false);
            playEffect("whooshOut.mp3");
        })
        .after(kCustomerPops)
        .then([this] {
            girl_.action->play("pop_1", false);
            playEffect("popUps/popup (2).mp3");
            boyAct_->play("whenPop", false);
        })
        .after(kMeasuringComesIn)
        .then([this] {
            room_->play("inComing_2", false);
            playEffect("jump_0.mp3");
        })
        .after(kMeasureReady)
        .then([this] {
            // Comes 0.2 + 1.0 + 3.0 + 1.33 = 5.53 s after the last stroke.
            measureReady_[0] = true;
            pulseMeasuringButton();
            playEffect("measurement-do.mp3");
        })
        .run();
}

void GamePlaySceneCleaning::toolMove(int n, Vec2 at) {
    followDrag(at);
    particles().moveTrail->setPosition(at);
    // A tool is placed as soon as the finger moves into the area; no release is needed.
    if (touchLoc_->boundingBox().containsPoint(at)) placeTool(n);
}

void GamePlaySceneCleaning::placeTool(int n) {
    particles().moveTrail->stop();
    indication_->play("base", false);
    dumy_->setVisible(false);
    // The drag ends while the finger is still down. As toolDragging_ is cleared too, further moves
    // and the touch-up leave this tool alone, and releaseTool does not send it back.
    endDrag();
    toolDragging_[n] = false;
    toolLoose_[n] = false;
    places_[n]->setOpacity(255);
    // Stops the old sounds before the new ones start, as the call would cut those off too.
    stopAllEffect();
    playEffect(randomPlacingSound());
    playEffect(randomMusicSting());
    playEffect("treatment_board.mp3");
    reSetNode(tools_[n]);
    // At scale 0 the loose tool is out of sight and its box is empty, while its picture in the
    // tool box has just been made opaque.
    tools_[n]->setScale(0.0f);
    // The tools may come in any order. With tools 0, 1 and 3 placed the loop stops at 2, and only
    // the fourth placing gets past it.
    for (bool loose : toolLoose_) {
        if (loose) return;
    }
    allToolsPlaced();
}

void GamePlaySceneCleaning::allToolsPlaced() {
    toolsReady_ = false;
    celebrateStep();
    // The machine's button opens 1.0 + 1.0 = 2.0 s after the fourth tool.
    steps()
        .after(kStripAfterTools)
        .then([this] {
            stripTimeline_->play("inComing", false);
            playEffect("jump_0.mp3");
            toolBox_->play("outGoing", false);
        })
        .after(kStepReady)
        .then([this] { enableStep(kMachineButton); })
        .run();
}

// --- touch-up and cancel -------------------------------------------------------------------

void GamePlaySceneCleaning::ownTouchEnded(const Touch&, Vec2) {
    particles().starTrail->stop();
    // Neither branch runs if the step was finished during the drag, because placeTool and
    // floorClean have already cleared their flags.
    if (current_ >= 0 && current_ < kTools && toolDragging_[current_]) releaseTool(current_);
    if (sweeping_) releaseBroom();
}

void GamePlaySceneCleaning::releaseTool(int n) {
    stopAllEffect();
    playEffect("whooshOut.mp3");
    indication_->play("base", true);
    // toolLoose_ stays true, so the tool can be taken again.
    toolDragging_[n] = false;
    particles().moveTrail->stop();
    // The proxy flies back to the tool's place, then the tool shows again.
    sendBack();
}

void GamePlaySceneCleaning::releaseBroom() {
    // Ends the brush loop too; the dirt keeps what was swept.
    stopAllEffect();
    playEffect("whooshOut.mp3");
    indication_->play("base", true);
    room_->play("base", false);
    // broomReady_ stays true, so the broom can be taken again and the sweeping goes on from the
    // opacity reached so far.
    sweeping_ = false;
    particles().moveTrail->stop();
    // The hint starts only in the callback, once the broom is back at its rest.
    sendBackNode(broom_, kBroomRest, kBroomMoves, nullptr, [this] { room_->play("ready_0", true); });
}

// --- the cover on the table ----------------------------------------------------------------

void GamePlaySceneCleaning::itemLanded(int, const std::string& image, Node* target, int) {
    playEffect(randomPlacingSound());
    playEffect(randomSuccessSound());
    target->setVisible(true);
    // The target comes as a plain Node, so the cast finds out whether it can take a picture;
    // table_, the target passed in touchCoverCell, is a Sprite.
    if (auto* sprite = dynamic_cast<Sprite*>(target)) sprite->setTexture(image);
    room_->play("gridOut", false);
}

// --- shared bits ---------------------------------------------------------------------------

void GamePlaySceneCleaning::enableStep(int n) {
    // The callers wait kStepReady after the strip starts to come in, so the button shakes and
    // opens when it has had time to arrive.
    shakeNodeEase(buttons_[n], 0.0f, kButtonShake, kShakeSeconds);
    buttonGlow_[n]->restart();
    stepActive_[n] = true;
}

// Run once for each of the two measurings, at the moment its flag is set.
void GamePlaySceneCleaning::pulseMeasuringButton() { scaleUpDown(mBtn_, kPulseSeconds, kPulseUp, kPulseDown); }

// The remainder picks one of placed_0.mp3 to placed_2.mp3; a draw of 7, for example, gives
// placed_1.mp3.
std::string GamePlaySceneCleaning::randomPlacingSound() { return numbered("placed_", static_cast<int>(Random::next() % 3), ".mp3"); }
