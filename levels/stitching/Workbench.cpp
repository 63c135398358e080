/*
 * Builds the sewing bench and leads each fabric through spraying, ironing, chalking and three
 * cuts, with the buttons, fabrics and times read from the level's table. A step button works only
 * while its enabled_ flag is set, and finishing one step opens the next. Held tools go through
 * current_ and held_: touch-down sets them, moves count strokes against them, and either the last
 * stroke or the lifted finger clears held_. Levels join in through levelStep() for their own
 * buttons and fabricCut() once a fabric is cut.
 */
#include "levels/stitching/Workbench.h"

#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "shell/Numbered.h"

using namespace loom;

namespace {

constexpr const char* kGirlFile = "g_cleaning_0.csb";
constexpr const char* kChalk = "scenes/stitching/chalk.png";

// Seconds between the steps, in the order the bench runs.
constexpr double kStripComes = 2.0;
constexpr double kFabricComes = 0.5;
constexpr double kFirstStep = 1.0;
constexpr double kSprayHisses = 0.5;
constexpr double kSprayEnds = 4.0;
// Counted from the tap, not from the end of the hiss: the burst comes at 0.5 + 4.0 = 4.5 s and the
// button half a second later.
constexpr double kSprayDone = 5.0;
constexpr float kSprayedScale = 0.7f;
constexpr double kToolReturns = 0.2;
constexpr double kScissorsReady = 0.66;

// The wrinkles fade by one per stroke and are gone below 10; the chalk line shows by
// one per stroke and is drawn above 245: from full or from nothing, the 246th stroke.
constexpr int kWrinkleGone = 10;
constexpr int kOutlineDrawn = 245;

}  // namespace

Workbench::Workbench(const FrameValues& values, const Table& table) : SceneFrame(values), table_(table) {}

// Both fabrics use the same animation names behind their own prefix: with the prefix "1_", "cut_0"
// becomes "1_cut_0".
std::string Workbench::popupAnim(int fabric, const std::string& name) const {
    return table_.fabric[fabric].prefix + name;
}

// --- building the bench ------------------------------------------------------------------

void Workbench::buildContent() {
    // Everything is closed until the intro has run, so a rebuilt bench does not inherit open
    // steps.
    stepsStarted_ = busy_ = false;
    enabled_.fill(false);
    held_.fill(false);
    for (auto& fabric : cutReady_) fabric.fill(false);
    current_ = 0;

    addLevelParticles(ParticleOrder::ChangeThenClick);
    // Placed with the others, never started here.
    heartFall_ = addParticles("particles/heartFall.plist");

    const LoadedRoot root = loadLevelRoot(table_.rootFile);
    root_ = root.tree;
    rootTl_ = root.timeline;
    attachTimeline(pieceAt(root_, "bgMachine"), "bgMachine.csb")->play("working", true);
    girl_ = loadCharacter(root_, "mainGirl", kGirlFile).node;
}

// Needs root_ from buildContent(). The strip and popup are found first, since the buttons,
// fabrics, scissors and machine are looked up beneath them.
void Workbench::finishContent() {
    dumy_ = spritePiece(root_, "dumy");
    // The proxy stands in for the chalk and the level's pieces during a drag, so their hit tests
    // use dumy_'s box.
    setDragProxy(dumy_);
    dumy1_ = pieceAt(root_, "dumy1");
    touchLoc_ = pieceAt(root_, "touchLoc");
    indication_ = attachTimeline(pieceAt(root_, "indication"), "indication.csb");
    strip_ = pieceAt(root_, "btns");
    stripTl_ = attachTimeline(strip_, table_.stripFile);
    popup_ = pieceAt(root_, "stitchPop");
    popupTl_ = attachTimeline(popup_, table_.popupFile);
    tick_ = pieceAt(strip_, "tickBtn");
    // Hidden by scale rather than visibility: an empty box cannot be hit either.
    tick_->setScale(0.0f);
    lookUpButtons();
    handSpray_ = pieceAt(root_, "handSpray");
    attachTimeline(handSpray_, "handSpray.csb");
    iron_ = spritePiece(root_, "iron");
    steam_ = particlesUnder(root_, "steam");
    steam_->stop();
    static const char* const kFabricNodes[] = {"bg", "bg_0"};
    // Only the table's fabrics are looked up, and the two names above make two the limit.
    for (int f = 0; f < table_.fabrics; ++f) {
        wrinkles_[f] = pieceAt(popup_, std::string(kFabricNodes[f]) + "/wrinkle");
        outlines_[f] = pieceAt(popup_, std::string(kFabricNodes[f]) + "/outLine");
    }
    scissor_ = attachTimeline(pieceAt(popup_, "scissor"), "scissor.csb");
    machineNode_ = pieceAt(popup_, "machine");
    machine_ = attachTimeline(machineNode_, "machine.csb");
    // Left to the end so that a level can rely on all the shared pieces.
    lookUpLevelPieces();
}

void Workbench::lookUpButtons() {
    for (int n = 0; n < table_.buttons; ++n) {
        enabled_[n] = false;
        held_[n] = false;
        buttons_[n] = pieceAt(strip_, numbered("btn_", n));
        glow_[n] = particlesUnder(buttons_[n], "part");
        glow_[n]->stop();
        // Called for every button number, which lets a level fill its own numbered lists in the
        // same pass.
        lookUpButtonPieces(n);
    }
}

// --- the intro -----------------------------------------------------------------------------

void Workbench::intro() {
    steps()
        .after(kStripComes)
        .then([this] {
            stripTl_->play("inComing_0", false);
            playEffect("jump_0.mp3");
        })
        .after(kFabricComes)
        .then([this] {
            popupTl_->play(popupAnim(0, "inComing"), false);
            if (table_.fabricInSound) playEffect(table_.fabricInSound);
        })
        .after(kFirstStep)
        .then([this] {
            enableStep(0);
            stepsStarted_ = true;
        })
        .run();
}

// --- touch-down ------------------------------------------------------------------------------

bool Workbench::refusesTouch() { return busy_; }

Workbench::Handled Workbench::touchStepButton(int n, const Touch& touch, Vec2 at) {
    if (!enabled_[n] || !hitInParent(buttons_[n], touch)) return Handled::GoOn;
    // Tells moveTool() and releaseTool() later which button's tool they are dealing with.
    current_ = n;
    switch (table_.work[n]) {
        case Work::Spray:
            spray(n);
            return Handled::GoOn;
        case Work::Iron:
            // The held_ test comes first, so a second finger on the button cannot pick up the same
            // tool again.
            if (held_[n] || !claimDrag(touch, n)) return Handled::GoOn;
            pickUpIron(n, at);
            return Handled::Claimed;
        case Work::Chalk:
            if (held_[n] || !grab(touch, n, buttons_[n], kChalk, at)) return Handled::GoOn;
            pickUpChalk(n, at);
            return Handled::Claimed;
        default:
            return levelStep(n, touch, at);
    }
}

// Two sequences run side by side from the tap: one for the sound and burst, one that brings the
// button back and enables the iron.
void Workbench::spray(int n) {
    enabled_[n] = false;
    playEffect("pick.mp3");
    buttons_[n]->stopActions();
    buttons_[n]->setVisible(false);
    buttons_[n]->setScale(kSprayedScale);
    glow_[n]->stop();
    rootTl_->play("spray", false);
    steps()
        .after(kSprayHisses)
        .then([this] { playEffect("spray.mp3", true); })
        .after(kSprayEnds)
        .then([this] { successBurst(); })
        .run();
    // The button comes back smaller and stays off: the fabric is sprayed once.
    steps()
        .after(kSprayDone)
        .then([this, n] {
            buttons_[n]->setVisible(true);
            enableStep(n + 1);
        })
        .run();
}

void Workbench::pickUpIron(int n, Vec2 at) {
    held_[n] = true;
    playEffect("pick.mp3");
    buttons_[n]->setVisible(false);
    indication_->play("ani_2", true);
    playEffect("iron-sound.mp3", true);
    iron_->setVisible(true);
    iron_->setPosition(at);
    // Placed before the restart, so the first puffs do not appear where the iron was last used.
    steam_->setPosition(at);
    steam_->restart();
    startTrail(at);
}

void Workbench::pickUpChalk(int n, Vec2 at) {
    // The proxy, in the hand with the chalk, is the frame's grab.
    held_[n] = true;
    playEffect("pick.mp3");
    indication_->play("ani_2", true);
    playEffect("pencil-rub.mp3", true);
    startTrail(at);
}

void Workbench::startTrail(Vec2 at) {
    particles().moveTrail->setPosition(at);
    particles().moveTrail->restart();
}

void Workbench::touchCut(int fabric, int n, Vec2 at) {
    // The fabric number is checked before it is used as an index, so a level may ask about a
    // fabric its table lacks.
    if (fabric >= table_.fabrics || !cutReady_[fabric][n] || !popup_->boundingBox().containsPoint(at)) return;
    // Closed for the length of the cut; cutDone() opens the next one.
    cutReady_[fabric][n] = false;
    popupTl_->play(popupAnim(fabric, numbered("cut_", n)), false);
    scissor_->play("cutting", true);
    playEffect("scissorStyle.mp3", true);
    steps().after(table_.fabric[fabric].cutTimes[n]).then([this, fabric, n] { cutDone(fabric, n); }).run();
}

// After cut 0 of a fabric with prefix "1_", "1_sccReady_1" loops and cut 1 opens. The third cut
// hands over to the level, which plays its own burst.
void Workbench::cutDone(int fabric, int n) {
    scissor_->play("base", false);
    stopAllEffect();
    if (n == kCuts - 1) {
        fabricCut(fabric);
        return;
    }
    popupTl_->play(popupAnim(fabric, numbered("sccReady_", n + 1)), true);
    cutReady_[fabric][n + 1] = true;
    successBurst();
}

// --- touch-move ------------------------------------------------------------------------------

void Workbench::moveTool(const Touch& touch, Vec2 at) {
    if (!held_[current_] || !isDragTouch(touch)) return;
    if (table_.work[current_] == Work::Iron) ironMove(current_, at);
    if (table_.work[current_] == Work::Chalk) chalkMove(current_, at);
}

// A stroke is one move event with the iron's box over the popup. Starting from 255, the 246th
// leaves 9, which is below the limit.
void Workbench::ironMove(int n, Vec2 at) {
    iron_->setPosition(at);
    steam_->setPosition(at);
    particles().moveTrail->setPosition(at);
    Node* wrinkle = wrinkles_[table_.fabricOf[n]];
    if (!iron_->boundingBox().intersectsRect(popup_->boundingBox()) || wrinkle->opacity() == 0) return;
    indication_->play("base", true);
    int left = wrinkle->opacity() - 1;
    wrinkle->setOpacity(left);
    if (left < kWrinkleGone) ironingDone(n);
}

void Workbench::ironingDone(int n) {
    steam_->stop();
    // Removes the last faint wrinkles and makes ironMove() ignore any further strokes.
    wrinkles_[table_.fabricOf[n]]->setOpacity(0);
    // These steps are added to the iron's way back, so the chalk opens only once the iron is home.
    strokeToolDone(n, iron_)
        .then([this, n] { shakeNodeEase(buttons_[n + 1], 0.0f, 10.0f, 0.4f); })
        .then([this, n] {
            enabled_[n + 1] = true;
            glow_[n + 1]->restart();
        })
        .run();
}

void Workbench::chalkMove(int n, Vec2 at) {
    // The proxy has to follow the finger before its box is tested below.
    followDrag(at);
    particles().moveTrail->setPosition(at);
    Node* outline = outlines_[table_.fabricOf[n]];
    if (!dumy_->boundingBox().intersectsRect(popup_->boundingBox()) || outline->opacity() == 255) return;
    indication_->play("base", true);
    int drawn = outline->opacity() + 1;
    outline->setOpacity(drawn);
    if (drawn > kOutlineDrawn) markingDone(n);
}

// The first cut opens 0.2 + 0.66 = 0.86 s after the last stroke: the chalk's return, then the
// scissors' entrance.
void Workbench::markingDone(int n) {
    int fabric = table_.fabricOf[n];
    outlines_[fabric]->setOpacity(255);
    strokeToolDone(n, dumy_)
        .then([this, fabric] {
            popupTl_->play(popupAnim(fabric, "sccissorIn"), false);
            playEffect("cutting-time.mp3");
        })
        .after(kScissorsReady)
        .then([this, fabric] {
            cutReady_[fabric][0] = true;
            popupTl_->play(popupAnim(fabric, "sccReady_0"), true);
        })
        .run();
}

// Puts away a tool whose work is finished and hands back its return as a sequence not yet running.
// The caller adds what comes next and has to call run(), or the tool stays where it is.
Steps Workbench::strokeToolDone(int n, Node* tool) {
    particles().moveTrail->stop();
    stopAllEffect();
    playRandomCheer();
    // With the hold cleared here, lifting the finger afterwards does not send the tool back a
    // second time.
    held_[n] = false;
    enabled_[n] = false;
    endDrag();
    celebrateStep();
    settleButton(n);
    Steps back = stepsOn(tool);
    back.action(new MoveTo(kToolReturns, buttons_[n]->position())).then([this, n, tool] {
        tool->setVisible(false);
        buttons_[n]->setVisible(true);
    });
    return back;
}

void Workbench::settleButton(int n) {
    glow_[n]->stop();
    reSetNode(buttons_[n]);
    buttons_[n]->setScale(1.0f);
}

// --- touch-up and cancel -----------------------------------------------------------------------

bool Workbench::releaseTool(const Touch& touch) {
    int n = current_;
    if (!held_[n] || !isDragTouch(touch)) return false;
    // Ends the tool's loop too.
    stopAllEffect();
    playEffect("whooshOut.mp3");
    indication_->play("base", true);
    rootTl_->play("base", false);
    held_[n] = false;
    particles().moveTrail->stop();
    // The wrinkles and the chalk line stay as they are: the next drag goes on from there.
    if (table_.work[n] == Work::Iron) {
        steam_->stop();
        sendIronBack(n);
    } else {
        sendBack();
    }
    return true;
}

void Workbench::sendIronBack(int n) {
    // A new grab of the iron on its way back stops only this return.
    sendBackNode(iron_, buttons_[n]->position(), kToolReturns, buttons_[n], [this] { iron_->setVisible(false); });
}

// --- shared bits --------------------------------------------------------------------------------

void Workbench::enableStep(int n) {
    // Callers pass n + 1 without checking, so a number past the last button is simply ignored.
    if (n < 0 || n >= table_.buttons) return;
    glow_[n]->restart();
    enabled_[n] = true;
    shakeNodeEase(buttons_[n], 0.0f, 10.0f, 0.4f);
}

void Workbench::successBurst() {
    // Silences running loops such as the spray's hiss. Any sound meant to be heard with the burst
    // must be started after this call.
    stopAllEffect();
    particles().endScene->restart();
    playEffect(randomSuccessSound());
    playEffect(randomMusicSting());
}
