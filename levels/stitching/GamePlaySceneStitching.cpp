/*
 * Runs the dress level as a chain of gates: each finished step starts a timed sequence that opens
 * the next flag or button. The inherited bench handles spraying, ironing, chalking and cutting,
 * and calls fabricCut() after a fabric's last cut; from there this code opens the seams, the
 * pieces, the decoration, the needle and the paint in turn. Touch-down tries the possible targets
 * in a fixed order, while touch-move and touch-up act on whatever is in the hand. The step buttons
 * share enabled_, held_ and current_ with the bench, so a finished step has to clear its flags
 * before the next one opens.
 */
#include "levels/stitching/GamePlaySceneStitching.h"

#include "engine/actions/action.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/stitching-b/GamePlaySceneStitchingB.h"
#include "shell/Numbered.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

using Work = Workbench::Work;

// Buttons 0-2 work the first fabric, 3-5 the second; 6-8 are the dress pieces and 9
// brings the needle.
constexpr int kFirstPiece = 6;
constexpr int kLastPiece = 8;
constexpr int kNeedleButton = 9;
// The brush's place in the one-drag rule, after the step buttons.
constexpr int kBrushItem = 10;

// The per-button lists are indexed by button number: button 4 is an iron, and fabricOf[4] = 1
// makes it fade the second fabric's wrinkles. The iron and chalk steps read fabricOf, so the zeros
// for buttons 6 to 9 are only fillers. The three numbers of a fabric are the seconds its cuts
// take, in cutting order.
const Workbench::Table kDressBench{
    .rootFile = "stitching.csb",
    .stripFile = "stitchingBtn.csb",
    .popupFile = "stitchingPop.csb",
    .buttons = 10,
    .work = {Work::Spray, Work::Iron, Work::Chalk, Work::Spray, Work::Iron, Work::Chalk, Work::Piece, Work::Piece,
             Work::Piece, Work::Tap},
    .fabricOf = {0, 0, 0, 1, 1, 1, 0, 0, 0, 0},
    .fabrics = 2,
    .fabric = {{{"bg/wrinkle", "bg/outLine", "0_", {5.0, 6.8, 5.66}},
                {"bg_0/wrinkle", "bg_0/outLine", "1_", {5.0, 3.16, 3.83}}}},
    .fabricInSound = "jump_1.mp3",
};

const FrameValues kStitching{
    .level = 3,
    .voiceOver = "play_2.mp3",
    .soundButton = {490.0f, 860.0f},
    .nextScene = &GamePlaySceneStitchingB::createScene,
    .nextLevelIndex = 3,
};

// Seconds between the steps, in the order the level runs.
constexpr double kFabricLeaves = 1.0;
constexpr double kSecondFabricComes = 0.5;
constexpr double kSecondFabricReady = 1.0;
constexpr double kMachineReady = 1.0;
// A seam counts as done when this time is up, whatever the popup's animation is doing, so the two
// have to be kept in step by hand.
constexpr double kSeamTime = 1.66;
constexpr double kPiecesStrip = 1.5;
constexpr double kFirstPieceReady = 0.5;
constexpr double kTickPops = 0.2;
constexpr float kTickScale = 0.9f;
constexpr double kNeedleButtonComes = 1.0;
constexpr double kNeedleComes = 0.66;
constexpr double kNeedleWorks = 5.0;
constexpr double kPotsCome = 1.33;
constexpr double kPotsWait = 1.0;
constexpr double kPaintBusy = 1.0;
constexpr double kBrushLeaves = 0.3;
constexpr double kLevelEnds = 1.0;
constexpr double kBrushReturns = 0.2;

// Where the brush rests on the bench, and how far below its button it leaves.
constexpr Vec2 kBrushRest{516.0f, 469.0f};
constexpr float kBrushExit = 640.0f;
// The opacity climbs by one per stroke from 0, so the 246th stroke is the first to pass this
// limit.
constexpr int kPaintDone = 245;

// Indexed by button number minus kFirstPiece: button 7 is dragged as part_1.png.
const char* const kPieceTextures[] = {"scenes/stitching/part_0.png", "scenes/stitching/part_1.png",
                                      "scenes/stitching/part_2.png"};

}  // namespace

GamePlaySceneStitching::GamePlaySceneStitching() : Workbench(kStitching, kDressBench) {}

GamePlaySceneStitching* GamePlaySceneStitching::create() { return createScreen<GamePlaySceneStitching>(); }

Scene* GamePlaySceneStitching::createScene() { return createScreenScene<GamePlaySceneStitching>(); }

// --- building the dress's pieces -------------------------------------------------------------

void GamePlaySceneStitching::lookUpButtonPieces(int n) {
    // The bench calls this once per button number, 0 to 9, and the shorter arrays are filled on
    // the way. The bounds keep later numbers out of them: n = 4 looks up a swatch alone, n = 9
    // nothing.
    if (n < kDecorations) swatches_[n] = pieceAt(strip_, numbered("color_", n));
    if (n < 3) {
        parts_[n] = pieceAt(popup_, numbered("part_", n));
        pots_[n] = pieceAt(strip_, numbered("brush_", n));
    }
}

void GamePlaySceneStitching::lookUpLevelPieces() {
    // This hook comes last in the bench's building, so strip_ and popup_ are already set when the
    // pieces are looked up under them.
    seamReady_.fill(false);
    decorationOpen_ = needleReady_ = paintOpen_ = brushHeld_ = false;
    paint_ = -1;
    brush_ = spritePiece(strip_, "brush");
    real_ = spritePiece(popup_, "real");
    real_->setVisible(false);
    needle_ = pieceAt(popup_, "needle");
    dress_0_ = spritePiece(popup_, "dress_0");
    // This opacity is also the painting's progress: brushMove() raises it from 0 and reads it back
    // to tell when the dress is painted.
    dress_0_->setOpacity(0);
}

// --- touch-down ----------------------------------------------------------------------------------

bool GamePlaySceneStitching::ownTouchBegan(const Touch& touch, Vec2 at) {
    // Set by the intro together with the first step, so nothing in the loop answers while the
    // bench is still coming in.
    if (stepsStarted_) {
        // One index serves every kind of target, and the shorter lists are bounded inside. A
        // claimed touch stops the search; one that is not claimed goes on and may still hit a cut,
        // a seam or a swatch.
        for (int n = 0; n < table_.buttons; ++n) {
            if (touchStepButton(n, touch, at) == Handled::Claimed) return true;
            if (n < kCuts) {
                touchCut(0, n, at);
                touchCut(1, n, at);
                touchSeam(n, at);
            }
            if (n < kDecorations) touchSwatch(n, at);
            if (n < kPaints && touchPot(n, at) == Handled::Claimed) return true;
        }
    }
    touchTick(at);
    touchNeedle(touch);
    touchBrush(touch, at);
    return true;
}

// Reached through touchStepButton(), which has already checked that button n is enabled and hit,
// and has stored it in current_.
Workbench::Handled GamePlaySceneStitching::levelStep(int n, const Touch& touch, Vec2 at) {
    if (n == kNeedleButton) {
        tapNeedleButton();
        return Handled::GoOn;
    }
    // A dress piece: already in the hand, the touch goes on.
    if (held_[n] || !grab(touch, n, buttons_[n], kPieceTextures[n - kFirstPiece], at)) return Handled::GoOn;
    pickUpPiece(n, at);
    return Handled::Claimed;
}

void GamePlaySceneStitching::pickUpPiece(int n, Vec2 at) {
    // The proxy, in the hand with the piece, is the frame's grab.
    held_[n] = true;
    playEffect("pick.mp3");
    // Loops until the piece is placed or let go; both placePiece() and releaseTool() put "base"
    // back.
    rootTl_->play("ready_0", true);
    startTrail(at);
}

void GamePlaySceneStitching::tapNeedleButton() {
    // Switched off first, so a second tap cannot start the needle's entrance again.
    enabled_[kNeedleButton] = false;
    playEffect("pick.mp3");
    buttons_[kNeedleButton]->stopActions();
    buttons_[kNeedleButton]->setVisible(false);
    buttons_[kNeedleButton]->setScale(1.0f);
    glow_[kNeedleButton]->stop();
    popupTl_->play("gridDone", false);
    stripTl_->play("outGoing_3", false);
    playEffect("whooshOut.mp3");
    steps()
        .after(kNeedleComes)
        .then([this] {
            needleReady_ = true;
            shakeNodeEase(needle_, 0.0f, 10.0f, 0.4f);
        })
        .run();
}

// Called by the bench when a fabric's third cut is done; the level decides here what follows.
void GamePlaySceneStitching::fabricCut(int fabric) {
    if (fabric == 0) {
        firstFabricCut();
    } else {
        secondFabricCut();
    }
}

// The second fabric's spray opens 1.0 + 0.5 + 1.0 = 2.5 s after the last cut. From button 3 on,
// the bench leads through spray, iron and chalk by itself.
void GamePlaySceneStitching::firstFabricCut() {
    popupTl_->play("0_out", false);
    stripTl_->play("outGoing_0", false);
    steps()
        .after(kFabricLeaves)
        .then([this] {
            // The burst silences all effects before playing its own, so the strip's sound has to
            // start after it.
            successBurst();
            stripTl_->play("inComing_1", false);
            playEffect("jump_1.mp3");
        })
        .after(kSecondFabricComes)
        .then([this] {
            popupTl_->play("1_inComing", false);
            playEffect("jump_0.mp3");
        })
        .after(kSecondFabricReady)
        .then([this] { enableStep(3); })
        .run();
}

// The first seam opens 2 s after the last cut: one second for the fabric to leave, one for the
// machine to arrive.
void GamePlaySceneStitching::secondFabricCut() {
    popupTl_->play("1_out", false);
    stripTl_->play("outGoing_1", false);
    steps()
        .after(kFabricLeaves)
        .then([this] {
            successBurst();
            popupTl_->play("stitchIn_0", false);
        })
        .after(kMachineReady)
        .then([this] {
            seamReady_[0] = true;
            machine_->play("ready", true);
        })
        .run();
}

void GamePlaySceneStitching::touchSeam(int n, Vec2 at) {
    if (!seamReady_[n] || !popup_->boundingBox().containsPoint(at)) return;
    // Closed at once, so taps during the 1.66 s of sewing are ignored. The seam runs by itself
    // after one tap and seamDone() opens the next.
    seamReady_[n] = false;
    popupTl_->play(numbered("stitching_", n), false);
    machine_->play("working", true);
    playEffect("sewing-machine.mp3", true);
    steps().after(kSeamTime).then([this, n] { seamDone(n); }).run();
}

// Seams 0 and 1 open their successor straight away. Seam 2 sends the machine off instead and
// enables the first dress piece 1.5 + 0.5 = 2 s later.
void GamePlaySceneStitching::seamDone(int n) {
    if (n < kSeams - 1) {
        machine_->play("ready", true);
        stopAllEffect();
        seamReady_[n + 1] = true;
        successBurst();
        return;
    }
    machine_->play("base", true);
    stopAllEffect();
    successBurst();
    popupTl_->play("stitchOut_0", false);
    steps()
        .after(kPiecesStrip)
        .then([this] {
            stripTl_->play("inComing_2", false);
            playEffect("jump_0.mp3");
        })
        .after(kFirstPieceReady)
        .then([this] { enableStep(kFirstPiece); })
        .run();
}

// A pick leaves decorationOpen_ set, so the player can change the decoration until the tick is
// tapped.
void GamePlaySceneStitching::touchSwatch(int n, Vec2 at) {
    if (decorationOpen_ && swatches_[n]->boundingBox().containsPoint(at)) pickDecoration(n);
}

void GamePlaySceneStitching::pickDecoration(int n) {
    // Every pick runs this again, which changes nothing visible once the tick has reached its full
    // scale.
    tick_->run(new Ease(Easing::CubicInOut, new ScaleTo(kTickPops, kTickScale)));
    celebrateStep();
    real_->setTexture(numbered("stitching/d_", n, ".png"));
    playEffect("pick.mp3");
    playEffect(randomSuccessSound());
    playEffect(randomMusicSting());
}

Workbench::Handled GamePlaySceneStitching::touchPot(int n, Vec2 at) {
    if (!paintOpen_ || brushHeld_ || !pots_[n]->boundingBox().containsPoint(at)) return Handled::GoOn;
    pickPaint(n);
    // The pick is the whole touch: it must not also take up the brush under the pots.
    return Handled::Claimed;
}

void GamePlaySceneStitching::pickPaint(int n) {
    // Touches are refused for the next second, while the pots leave and the brush changes colour.
    busy_ = true;
    // The sequence started in onNeedle() may still be running and reads this to decide whether the
    // pots should come in.
    paint_ = n;
    stripTl_->play("outGoing_4", false);
    brush_->setTexture(numbered("scenes/stitching/color_", n, ".png"));
    dress_0_->setTexture(numbered("scenes/stitching/dress_", n, ".png"));
    playEffect(randomSuccessSound());
    playEffect(randomMusicSting());
    steps()
        .after(kPaintBusy)
        .then([this] {
            busy_ = false;
            shakeNodeEase(brush_, 0.0f, 10.0f, 0.4f);
        })
        .run();
}

void GamePlaySceneStitching::touchTick(Vec2 at) {
    // While its scale is 0 (before the first decoration) the tick's box is empty.
    if (tick_->boundingBox().containsPoint(at)) onTick();
}

void GamePlaySceneStitching::onTick() {
    // Tapped during its pop-in, the tick would otherwise grow back and take a second tap.
    tick_->stopActions();
    // A scale of 0 empties the tick's box, which is all that keeps touchTick() from firing again.
    tick_->setScale(0.0f);
    // The swatches close with the tick; a later pick would make the tick pop up again.
    decorationOpen_ = false;
    particles().endScene->restart();
    playEffect("pick.mp3");
    playEffect("when-wear-dress.mp3");
    playEffect("wear-dress.mp3");
    stripTl_->play("gridOut", false);
    steps()
        .after(kNeedleButtonComes)
        .then([this] {
            stripTl_->play("inComing_3", false);
            playEffect("jump_0.mp3");
        })
        .then([this] {
            enabled_[kNeedleButton] = true;
            shakeNodeEase(buttons_[kNeedleButton], 0.0f, 10.0f, 0.4f);
            glow_[kNeedleButton]->restart();
        })
        .run();
}

void GamePlaySceneStitching::touchNeedle(const Touch& touch) {
    // The needle sits in the popup: the touch is brought into the popup's own space.
    if (needleReady_ && needle_->boundingBox().containsPoint(popup_->toNodeSpace(touch.location))) onNeedle();
}

// Counted from the tap, painting opens at 5 s, the pots come in at 6.33 s and start their waiting
// loop at 7.33 s. The last two steps are skipped when a paint has been picked by then.
void GamePlaySceneStitching::onNeedle() {
    needleReady_ = false;
    needle_->stopActions();
    popupTl_->play("needleWork", false);
    playEffect("placed_0.mp3");
    steps()
        .after(kNeedleWorks)
        .then([this] {
            paintOpen_ = true;
            popupTl_->play("dressDone", false);
        })
        .after(kPotsCome)
        .then([this] {
            // A paint chosen early stays chosen: the pots do not come back for it.
            if (paint_ >= 0) return;
            stripTl_->play("inComing_4", false);
            playEffect("jump_0.mp3");
        })
        .after(kPotsWait)
        .then([this] {
            // Without this test the loop would replace the "outGoing_4" animation that pickPaint()
            // started on the same strip.
            if (paint_ < 0) stripTl_->play("paintReady", true);
        })
        .run();
}

Workbench::Handled GamePlaySceneStitching::touchBrush(const Touch& touch, Vec2 at) {
    if (!brush_->boundingBox().containsPoint(at) || !paintOpen_ || brushHeld_) return Handled::GoOn;
    // Asked last, so that a touch which misses the brush or comes too early does not take up the
    // drag.
    if (!claimDrag(touch, kBrushItem)) return Handled::GoOn;
    brushHeld_ = true;
    playEffect("pick.mp3");
    indication_->play("ani_2", true);
    playEffect("brush.mp3", true);
    // Ends a shake or a return still under way, which would otherwise pull the brush from the
    // finger.
    brush_->stopActions();
    brush_->setPosition(at);
    startTrail(at);
    return Handled::Claimed;
}

// --- touch-move ------------------------------------------------------------------------------------

void GamePlaySceneStitching::ownTouchMoved(const Touch& touch, Vec2 at) {
    particles().starTrail->setPosition(at);
    // Moves the iron or chalk and does nothing for a held dress piece, which is handled below.
    moveTool(touch, at);
    // The star trail follows any finger, but only the one that began the drag may move a piece or
    // the brush.
    if (!isDragTouch(touch)) return;
    if (current_ >= kFirstPiece && current_ <= kLastPiece && held_[current_]) pieceMove(current_, at);
    if (brushHeld_) brushMove(at);
}

void GamePlaySceneStitching::pieceMove(int n, Vec2 at) {
    followDrag(at);
    particles().moveTrail->setPosition(at);
    // The piece's own box must reach the form: the finger alone over it is not enough.
    if (dumy_->boundingBox().intersectsRect(touchLoc_->boundingBox())) placePiece(n);
}

// Puts the dragged piece on the form: button 6 reveals parts_[0] and enables button 7. After
// button 8 the whole dress in real_ replaces the three parts and the decorations open.
void GamePlaySceneStitching::placePiece(int n) {
    rootTl_->play("base", false);
    stopAllEffect();
    playRandomCheer();
    parts_[n - kFirstPiece]->setVisible(true);
    dumy_->setVisible(false);
    // Cleared before the finger lifts, so releaseTool() finds nothing held and does not send the
    // placed piece back.
    held_[n] = false;
    enabled_[n] = false;
    endDrag();
    celebrateStep();
    particles().moveTrail->stop();
    // The placed piece's button stays hidden.
    reSetNode(buttons_[n]);
    if (n < kLastPiece) {
        enableStep(n + 1);
        return;
    }
    real_->setVisible(true);
    stripTl_->play("gridIn", false);
    for (Node* part : parts_) part->setVisible(false);
    decorationOpen_ = true;
}

// Each move event with the brush's box over the popup counts as one stroke, however far the finger
// went.
void GamePlaySceneStitching::brushMove(Vec2 at) {
    brush_->setPosition(at);
    particles().moveTrail->setPosition(at);
    if (!brush_->boundingBox().intersectsRect(popup_->boundingBox()) || dress_0_->opacity() == 255) return;
    indication_->play("base", true);
    int painted = dress_0_->opacity() + 1;
    dress_0_->setOpacity(painted);
    if (painted > kPaintDone) paintingDone();
}

void GamePlaySceneStitching::paintingDone() {
    particles().moveTrail->stop();
    // Closes the gap from 246 to full opacity, which also makes brushMove() ignore further
    // strokes.
    dress_0_->setOpacity(255);
    stopAllEffect();
    playRandomCheer();
    brushHeld_ = false;
    paintOpen_ = false;
    endDrag();
    celebrateStep();
    // Taking the brush does not change current_, so this is still button 9, the last step button
    // touched.
    Vec2 below = buttons_[current_]->position() - Vec2{0.0f, kBrushExit};
    // On the brush, but guarded: leaving the level ends the chain.
    stepsOn(brush_)
        .action(new MoveTo(kBrushLeaves, below))
        .then([this] { popupTl_->play("endMove", false); })
        .after(kLevelEnds)
        .then([this] { levelEnd(); })
        .run();
}

// --- touch-up and cancel ------------------------------------------------------------------------------

void GamePlaySceneStitching::ownTouchEnded(const Touch& touch, Vec2) {
    particles().starTrail->stop();
    // The held tool or piece goes back to its button.
    if (releaseTool(touch)) return;
    // Reached only when no bench tool or piece was in the hand; another finger's lift leaves the
    // brush where it is.
    if (brushHeld_ && isDragTouch(touch)) releaseBrush();
}

void GamePlaySceneStitching::releaseBrush() {
    // Ends the looping brush sound, so it must come before the whoosh.
    stopAllEffect();
    playEffect("whooshOut.mp3");
    indication_->play("base", true);
    // paintOpen_ stays set, so the brush can be taken again, even on its way back.
    brushHeld_ = false;
    particles().moveTrail->stop();
    // The paint stays as it is: the next stroke goes on from there.
    sendBackNode(brush_, kBrushRest, kBrushReturns, nullptr, [this] { shakeNodeEase(brush_, 0.0f, 10.0f, 0.4f); });
}
