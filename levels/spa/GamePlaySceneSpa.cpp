/*
 * Runs a fixed sequence of spa steps, where a finished step arms the next one through a timed
 * chain. Touch-down picks up or taps an armed shelf button, and otherwise tries the brow, the
 * bottle and the strip; touch-move drags the shared sprite dumy_ and tests it against her face or
 * the hand rest; touch-up sends an unfinished tool back. Gradual tools change a node's opacity
 * stroke by stroke through kGradual, while the others finish on first contact or on a tap. armed_,
 * held_ and current_ tie the touch phases together, so a step clears its own flags before its
 * chain arms what follows.
 */
#include "levels/spa/GamePlaySceneSpa.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/hair-style/GamePlaySceneHairStyle.h"
#include "shell/ScreenFactory.h"
#include "shell/Numbered.h"

using namespace loom;

namespace {

constexpr const char* kRoomFile = "spa.csb";
constexpr const char* kGirlFile = "g_spa.csb";

// These numbers index kToolTable, buttons_, sparkles_, armed_ and held_, and they also form the
// node names btn_0 to btn_8. Renumbering one means moving its table row and its button node too.
constexpr int kBrush = 0;
constexpr int kShower = 1;
constexpr int kTowel = 2;
constexpr int kTweezers = 3;
constexpr int kCucumber = 4;
constexpr int kPimple = 5;
constexpr int kSpray = 6;
constexpr int kPaste = 7;
constexpr int kPolish = 8;

// Touch-down tells Tapped apart from the other two. Whether a held tool works gradually or on one
// contact is decided by its presence in kGradual, so the two tables must agree: a Gradual row
// without a kGradual entry would end up in oneContact().
enum class Kind { Gradual, OneContact, Tapped };

// One shelf button: what lies in the hand ("dumy") while it is held, the hint the
// pointing hand loops, the sound that loops while it is held, and where it works.
struct Tool {
    Kind kind;
    const char* held;  // null: the tool works by itself when tapped
    float heldScale;
    const char* hint;
    const char* loop;  // null: silent while held
    bool onBox;        // her hand on the rest ("box_1") instead of her face ("touchLoc")
    // A second finger may pick it again while it is held.
    bool pickedAgain;
};

// Rows are found by position, so they must stay in the order of the tool constants. The array size
// comes from kTools: a surplus row fails to compile, but a missing one would be filled with zeros
// and leave a null held image.
constexpr std::array<Tool, GamePlaySceneSpa::kTools> kToolTable{{
    {Kind::Gradual, "scenes/spa/brush.png", 1.0f, "ani_3", "nail-polish-brush.mp3", false, false},
    {Kind::Tapped, nullptr, 1.0f, nullptr, nullptr, false, false},
    {Kind::Gradual, "scenes/spa/towel.png", 0.8f, "ani_3", "towel.mp3", false, false},
    {Kind::OneContact, "scenes/spa/twezer.png", 1.0f, "ani_4", nullptr, false, false},
    {Kind::OneContact, "scenes/spa/cucumber.png", 1.0f, "ani_4", nullptr, false, false},
    {Kind::OneContact, "scenes/spa/pimple.png", 1.0f, "ani_5", nullptr, false, true},
    {Kind::Tapped, nullptr, 1.0f, nullptr, nullptr, false, false},
    {Kind::Gradual, "scenes/spa/paste.png", 1.0f, "ani_4", "rubbing-sound.mp3", true, true},
    {Kind::Gradual, "scenes/spa/polish.png", 1.0f, "ani_7", "nail-polish-brush.mp3", true, true},
}};

// Opacity runs 0-255; a filling target is done above 245, a drying one below 10.
constexpr int kOpaque = 255;
constexpr int kFilled = 245;
constexpr int kDried = 10;

// Seconds between the steps, in the order the level runs.
constexpr double kShelfComes = 2.0;
// Delays within a chain add up, as each counts from the step before it. The brush is therefore
// armed 2.0 + 3.0 = 5.0 s after the intro starts.
constexpr double kShelfReady = 3.0;
constexpr double kToolReturns = 0.2;
constexpr double kArmAfterReady = 0.33;
constexpr double kShowerStarts = 0.6;
constexpr double kShowerFades = 3.0;
constexpr double kShowerRuns = 4.0;
// Counted from the tap, in a chain of its own. The shower's main chain ends at 0.6 + 4.0 = 4.6 s,
// so the towel is armed 0.06 s later, once the water loop has been stopped.
constexpr double kTowelReady = 4.66;
constexpr double kFaceDried = 1.8;
constexpr double kNextToolReady = 0.5;
constexpr double kTweezerPinch = 1.0;
constexpr double kTweezerDone = 1.0;
constexpr double kCucumberTimer = 5.0;
constexpr double kCucumberOff = 1.8;
constexpr double kPimpleShelf = 0.66;
constexpr double kCutterClick = 0.5;
constexpr double kPimpleDone = 1.5;
constexpr double kSprayRuns = 1.0;
constexpr double kSprayedReady = 1.66;
constexpr double kBottleSpray = 1.0;
constexpr double kBottleShelf = 1.66;
constexpr double kWaxShelf = 0.5;
constexpr double kPasteSets = 1.0;
constexpr double kWaxTimer = 4.33;
constexpr double kStripPulled = 1.66;
constexpr double kPolishShelf = 0.2;
constexpr double kGreets = 1.33;
constexpr double kHearts = 1.33;
constexpr double kLevelEnds = 3.0;
// Buttons the shower and the spray leave behind come back smaller.
constexpr float kTappedScale = 0.7f;

FrameValues spaValues() {
    return FrameValues::forLevel(6, &GamePlaySceneHairStyle::createScene);
}

}  // namespace

// The tools that work a little with every stroke: the target's opacity moves by one per
// move in contact, and the step ends when it passes the threshold.
struct GamePlaySceneSpa::GradualTool {
    int tool;
    // A pointer to member, read through the scene at the moment of use. That lets the table be
    // static although the nodes are looked up later, while the scene is being built.
    Node* GamePlaySceneSpa::*target;
    int sign;
    int end;
    // Appends its steps to the chain it is given and must not run it: gradualDone() has already
    // put the return flight in front and runs the whole chain itself.
    void (GamePlaySceneSpa::*followUp)(Steps& chain);
};

GamePlaySceneSpa::GamePlaySceneSpa() : SceneFrame(spaValues()) {}

GamePlaySceneSpa* GamePlaySceneSpa::create() { return createScreen<GamePlaySceneSpa>(); }

Scene* GamePlaySceneSpa::createScene() { return createScreenScene<GamePlaySceneSpa>(); }

// Brush and paste and polish fill from 0, the towel dries from 255: each is done on its
// 246th stroke in contact.
const GamePlaySceneSpa::GradualTool GamePlaySceneSpa::kGradual[] = {
    {kBrush, &GamePlaySceneSpa::mask_, +1, kOpaque, &GamePlaySceneSpa::brushFollowUp},
    {kTowel, &GamePlaySceneSpa::faceDrop_, -1, 0, &GamePlaySceneSpa::towelFollowUp},
    {kPaste, &GamePlaySceneSpa::paste_, +1, kOpaque, &GamePlaySceneSpa::pasteFollowUp},
    {kPolish, &GamePlaySceneSpa::polish_, +1, kOpaque, &GamePlaySceneSpa::polishFollowUp},
};

// A null result is an ordinary answer here: it tells ownTouchMoved() that the held tool finishes
// on its first contact.
const GamePlaySceneSpa::GradualTool* GamePlaySceneSpa::gradualFor(int tool) {
    for (const GradualTool& gradual : kGradual) {
        if (gradual.tool == tool) return &gradual;
    }
    return nullptr;
}

// --- building the treatment room -------------------------------------------------------

void GamePlaySceneSpa::buildContent() {
    resetState();
    createParticles();
    loadTreatmentRoom();
    loadGirl();
}

void GamePlaySceneSpa::resetState() {
    shelfEnabled_ = false;
    armed_.fill(false);
    held_.fill(false);
    current_ = 0;
    browArmed_ = bottleArmed_ = stripArmed_ = false;
    finished_ = false;
}

void GamePlaySceneSpa::createParticles() {
    addLevelParticles(ParticleOrder::ChangeThenClick);
    // Loaded with the others; the level never starts it.
    heartFall_ = addParticles("particles/heartFall.plist");
}

void GamePlaySceneSpa::loadTreatmentRoom() {
    const LoadedRoot root = loadLevelRoot(kRoomFile);
    room_ = root.tree;
    main_ = root.timeline;
}

void GamePlaySceneSpa::loadGirl() {
    girl_ = loadCharacter(room_, "mainGirl", kGirlFile);
}

// The lookups start from room_ and girl_, which buildContent() fills, so they can't be moved ahead
// of it.
void GamePlaySceneSpa::finishContent() {
    lookUpRoomPieces();
    lookUpFace();
    lookUpShelf();
}

void GamePlaySceneSpa::lookUpRoomPieces() {
    dumy_ = spritePiece(room_, "dumy");
    setDragProxy(dumy_);
    dumy1_ = pieceAt(room_, "dumy1");
    touchLoc_ = pieceAt(room_, "touchLoc");
    indication_ = attachTimeline(pieceAt(room_, "indication"), "indication.csb");
    hearts_ = attachTimeline(pieceAt(room_, "heart"), "hearts.csb");
}

void GamePlaySceneSpa::lookUpFace() {
    Node* face = pieceAt(girl_.node, "center/uBody/faceB");
    mask_ = pieceAt(face, "mask");
    dark_ = pieceAt(face, "dark");
    dirt_ = pieceAt(face, "dirt");
    faceDrop_ = pieceAt(face, "faceDrop");
    for (int i = 0; i < kBrowHairs; ++i) hairs_[i] = pieceAt(face, numbered("bro/hair_", i));
}

void GamePlaySceneSpa::lookUpShelf() {
    shelf_ = pieceAt(room_, "btns");
    shelfTimeline_ = attachTimeline(shelf_, "spaBtn.csb");
    for (int n = 0; n < kTools; ++n) {
        buttons_[n] = pieceAt(shelf_, numbered("btn_", n));
        sparkles_[n] = particlesUnder(buttons_[n], "part");
        // Starts the shelf with no button sparkling; from here on arm() switches a sparkle on
        // together with the armed flag.
        sparkles_[n]->stop();
    }
    box_ = pieceAt(shelf_, "box_1");
    paste_ = pieceAt(box_, "paste");
    polish_ = pieceAt(box_, "polish");
    bottle_ = pieceAt(shelf_, "bottle");
}

// --- the intro -------------------------------------------------------------------------

void GamePlaySceneSpa::intro() {
    steps()
        .after(kShelfComes)
        .then([this] {
            shelfTimeline_->play("inComing_0", false);
            playEffect("jump_0.mp3");
        })
        .after(kShelfReady)
        .then([this] {
            shelfTimeline_->play("ready_0", true);
            arm(kBrush);
            shelfEnabled_ = true;
        })
        .run();
}

// --- touch-down ------------------------------------------------------------------------

bool GamePlaySceneSpa::ownTouchBegan(const Touch& touch, Vec2 at) {
    // The shelf is skipped until the intro has enabled it. A touch taken by a held tool ends here,
    // so picking something up can't also set off the brow, the bottle or the strip beneath it.
    if (shelfEnabled_ && touchShelf(touch, at) == Handled::Done) return true;
    touchBrow(touch);
    touchBottle(touch);
    touchStrip(touch);
    // Every touch that got this far is the level's, so its end always stops the stars.
    return true;
}

// The first button that is both hit and armed wins. A tapped tool answers GoOn, so the same touch
// still reaches the brow, bottle and strip checks; their flags are off at that point, because the
// steps that set them belong to other tools or come seconds later.
GamePlaySceneSpa::Handled GamePlaySceneSpa::touchShelf(const Touch& touch, Vec2 at) {
    for (int n = 0; n < kTools; ++n) {
        // The button's box in the shelf's own space: the shelf slides about.
        if (!hitInParent(buttons_[n], touch) || !armed_[n]) continue;
        // Must be set before the pick, since the move and end handlers find the held tool through
        // held_[current_] alone.
        current_ = n;
        if (kToolTable[n].kind == Kind::Tapped) {
            tapTool(n);
            return Handled::GoOn;
        }
        if (!held_[n] || kToolTable[n].pickedAgain) pickUp(n, touch, at);
        return Handled::Done;
    }
    return Handled::GoOn;
}

void GamePlaySceneSpa::pickUp(int tool, const Touch& touch, Vec2 at) {
    const Tool& t = kToolTable[tool];
    // One finger at a time, except for the tools a second finger may pick again: those
    // the level follows whichever finger moves.
    if (!t.pickedAgain && !claimDrag(touch, tool)) return;
    held_[tool] = true;
    playEffect("pick.mp3");
    buttons_[tool]->setVisible(false);
    indication_->play(t.hint, true);
    if (t.loop) playEffect(t.loop, true);
    // Cuts short a return flight from putBack() that may still be running. Its last step would
    // otherwise hide dumy_ and show the button again in the middle of the new drag. Follow-up
    // chains also run on dumy_, but they arm the next tool in their last step, so a pick can't cut
    // one off.
    dumy_->stopActions();
    dumy_->setOpacity(255);
    dumy_->setScale(t.heldScale);
    dumy_->setTexture(t.held);
    dumy_->setVisible(true);
    dumy_->setPosition(at);
    particles().moveTrail->setPosition(at);
    particles().moveTrail->restart();
}

void GamePlaySceneSpa::tapTool(int tool) {
    // Disarmed before anything else, so a second tap can't start the same chain twice.
    armed_[tool] = false;
    playEffect("pick.mp3");
    buttons_[tool]->stopActions();
    buttons_[tool]->setVisible(false);
    buttons_[tool]->setScale(kTappedScale);
    stopSparkle(tool);
    if (tool == kShower) {
        onShower();
    } else {
        onSpray();
    }
}

void GamePlaySceneSpa::onShower() {
    shelfTimeline_->play("shower", false);
    girl_.idle->play("onShower", false);
    steps()
        .after(kShowerStarts)
        .then([this] {
            playEffect("shower.mp3", true);
            // The three fades run together.
            mask_->run(new FadeOut(kShowerFades));
            dirt_->run(new FadeOut(kShowerFades));
            faceDrop_->run(new FadeIn(kShowerFades));
        })
        .after(kShowerRuns)
        .then([this] {
            // The chord's stop ends the shower's loop.
            particles().endScene->restart();
            chord(false);
            girl_.idle->play("breathing", true);
        })
        .run();
    // Runs beside the chain above instead of extending it, so changing the length of the shower
    // does not move this one. Keep its delay the longer of the two, or the chord that ends the
    // shower would come after the towel is already armed.
    steps()
        .after(kTowelReady)
        .then([this] {
            buttons_[kShower]->setVisible(true);
            shelfTimeline_->play("ready_2", true);
            arm(kTowel);
        })
        .run();
}

// The loop stops after 1.0 s and the bottle is armed 1.66 s later, 2.66 s after the tap. No shelf
// tool is armed in between; the step goes on in touchBottle().
void GamePlaySceneSpa::onSpray() {
    shelfTimeline_->play("click_0", false);
    playEffect("spray.mp3", true);
    // The spray's button stays hidden: its bottle comes next.
    steps()
        .after(kSprayRuns)
        .then([this] { stopAllEffect(); })
        .after(kSprayedReady)
        .then([this] {
            shelfTimeline_->play("ready", true);
            bottleArmed_ = true;
        })
        .run();
}

// The second pluck, open once onTweezers() has set browArmed_. After 1.0 + 1.0 = 2.0 s the hairs
// vanish, the tweezers' button returns and the cucumber is armed.
void GamePlaySceneSpa::touchBrow(const Touch& touch) {
    if (!browArmed_ || !hitInParent(dumy1_, touch)) return;
    browArmed_ = false;
    girl_.idle->play("eyeBro_1", false);
    playEffect("pick.mp3");
    steps()
        .after(kTweezerPinch)
        .then([this] { playEffect("tweezer.mp3"); })
        .after(kTweezerDone)
        .then([this] {
            girl_.idle->play("breathing", true);
            for (Node* hair : hairs_) hair->setOpacity(0);
            buttons_[kTweezers]->setVisible(true);
            shelfTimeline_->play("ready_4", true);
            arm(kCucumber);
            chord();
        })
        .run();
}

// Second half of the spray step. The delays add up to 1.0 + 1.66 + 0.5 + 0.33 = 3.49 s before the
// paste can be picked.
void GamePlaySceneSpa::touchBottle(const Touch& touch) {
    if (!bottleArmed_ || !hitInParent(bottle_, touch)) return;
    bottleArmed_ = false;
    shelfTimeline_->play("click_1", false);
    playEffect("pick.mp3");
    playEffect("spray.mp3", true);
    steps()
        .after(kBottleSpray)
        .then([this] { stopAllEffect(); })
        .after(kBottleShelf)
        .then([this] {
            shelfTimeline_->play("inComing_3", false);
            playEffect("jump_0.mp3");
        })
        .after(kWaxShelf)
        .then([this] { shelfTimeline_->play("ready_7", true); })
        .after(kArmAfterReady)
        .then([this] {
            arm(kPaste);
            // The chord right after stops it again in the same frame; the order is the
            // level's.
            playEffect("wax-apply.mp3");
            chord();
        })
        .run();
}

// Second half of the wax step, open once pasteFollowUp() has set stripArmed_. The polish is armed
// after 1.66 + 0.2 + 0.33 = 2.19 s.
void GamePlaySceneSpa::touchStrip(const Touch& touch) {
    if (!stripArmed_ || !hitInParent(box_, touch)) return;
    stripArmed_ = false;
    shelfTimeline_->play("stripDown", false);
    paste_->setVisible(false);
    playEffect("strip.mp3");
    playEffect("pick.mp3");
    steps()
        .after(kStripPulled)
        .then([this] { chord(); })
        .after(kPolishShelf)
        .then([this] { shelfTimeline_->play("ready_8", true); })
        .after(kArmAfterReady)
        .then([this] { arm(kPolish); })
        .run();
}

// --- touch-move ------------------------------------------------------------------------

void GamePlaySceneSpa::ownTouchMoved(const Touch&, Vec2 at) {
    particles().starTrail->setPosition(at);
    // A tool that finishes in mid-drag has its held flag cleared, so the remaining moves of that
    // finger just carry the star trail.
    if (!held_[current_]) return;
    // The sprite has to move before the contact test, because inContact() measures the sprite's
    // box and not the finger.
    dumy_->setPosition(at);
    particles().moveTrail->setPosition(at);
    if (!inContact(current_)) return;
    indication_->play("base", true);
    if (const GradualTool* gradual = gradualFor(current_)) {
        gradualMove(*gradual);
    } else {
        oneContact(current_);
    }
}

bool GamePlaySceneSpa::inContact(int tool) const {
    // The tool's own box must reach her; "box_1" rides on the shelf, so both boxes are
    // compared in the layer's space.
    Node* target = kToolTable[tool].onBox ? box_ : touchLoc_;
    return boxInLayer(dumy_).intersectsRect(boxInLayer(target));
}

void GamePlaySceneSpa::gradualMove(const GradualTool& gradual) {
    if (kToolTable[gradual.tool].onBox) particles().moveTrail->stop();
    Node* target = this->*gradual.target;
    int opacity = target->opacity();
    // Guards the cast below: one step past the end would wrap, 256 becoming 0 and -1 becoming 255.
    if (opacity == gradual.end) return;
    opacity += gradual.sign;
    target->setOpacity(static_cast<uint8_t>(opacity));
    // Both comparisons are strict. The mask at 245 goes on and finishes at 246; the towel's drops
    // at 10 go on and finish at 9. gradualDone() then sets the exact end value, which closes the
    // small gap that is left.
    bool done = gradual.sign > 0 ? opacity > kFilled : opacity < kDried;
    if (done) gradualDone(gradual);
}

void GamePlaySceneSpa::gradualDone(const GradualTool& gradual) {
    int tool = gradual.tool;
    particles().moveTrail->stop();
    (this->*gradual.target)->setOpacity(static_cast<uint8_t>(gradual.end));
    // Stops the tool's looping sound before the cheer, so the mask sound on the next line has to
    // come after it or it would be cut off as well.
    chord(true, true);
    if (tool == kBrush) playEffect("mask-apply.mp3");
    // Cleared while the finger is still down. If the flag stayed set, lifting the finger would
    // call putBack(), which stops the cheer and starts a second return flight on dumy_.
    held_[tool] = false;
    armed_[tool] = false;
    endDrag();
    stopSparkle(tool);
    reSetNode(buttons_[tool]);
    buttons_[tool]->setScale(1.0f);
    // The return is the first step of the follow-up, so its 0.2 s counts in every delay.
    Steps chain = stepsOn(dumy_);
    chain.action(new MoveTo(kToolReturns, buttonPlace(tool))).then([this, tool] {
        dumy_->setVisible(false);
        buttons_[tool]->setVisible(true);
    });
    (this->*gradual.followUp)(chain);
    chain.run();
}

void GamePlaySceneSpa::brushFollowUp(Steps& chain) {
    chain.then([this] { shelfTimeline_->play("ready_1", true); })
        .after(kArmAfterReady)
        .then([this] { arm(kShower); });
}

// The tweezers are armed 0.2 + 1.8 + 0.5 + 0.33 = 2.83 s after the last stroke, counting the
// return flight.
void GamePlaySceneSpa::towelFollowUp(Steps& chain) {
    chain.then([this] { girl_.idle->play("onMaskApply", false); })
        .after(kFaceDried)
        .then([this] {
            girl_.idle->play("breathing", true);
            shelfTimeline_->play("inComing_1", false);
            playEffect("jump_0.mp3");
        })
        .after(kNextToolReady)
        .then([this] { shelfTimeline_->play("ready_3", true); })
        .after(kArmAfterReady)
        .then([this] { arm(kTweezers); });
}

// The strip opens 0.2 + 1.0 + 4.33 = 5.53 s after the last stroke. The ticking is a loop, and the
// chord in the last step is what ends it.
void GamePlaySceneSpa::pasteFollowUp(Steps& chain) {
    chain.then([this] {
             shelfTimeline_->play("pasteDone", false);
             playEffect("strip.mp3");
         })
        .after(kPasteSets)
        .then([this] {
            main_->play("timer", false);
            playEffect("tick-sound.mp3", true);
        })
        .after(kWaxTimer)
        .then([this] {
            shelfTimeline_->play("stripReady", true);
            chord();
            stripArmed_ = true;
        });
}

// Last step of the level, so it arms nothing. The finale comes 0.2 + 1.33 + 1.33 + 3.0 = 5.86 s
// after the last stroke.
void GamePlaySceneSpa::polishFollowUp(Steps& chain) {
    chain.then([this] { shelfTimeline_->play("done", false); })
        .after(kGreets)
        .then([this] { girl_.idle->play("greating", false); })
        .after(kHearts)
        .then([this] { hearts_->play("ani", false); })
        .after(kLevelEnds)
        .then([this] {
            girl_.idle->play("breathing_1", true);
            finale();
        });
}

// Ends the drag on the first move that touches her. The tool's button stays hidden for now; the
// step's own later chain shows it again.
void GamePlaySceneSpa::oneContact(int tool) {
    particles().moveTrail->stop();
    held_[tool] = false;
    armed_[tool] = false;
    endDrag();
    dumy_->setVisible(false);
    // Its button comes back later, disarmed: it must not come back sparkling.
    stopSparkle(tool);
    if (tool == kTweezers) {
        onTweezers();
    } else if (tool == kCucumber) {
        onCucumber();
    } else {
        onPimple();
    }
}

// Arms the brow instead of another shelf tool, after 1.0 + 1.0 = 2.0 s, so the tweezers' button
// stays away until touchBrow() has finished the second pluck.
void GamePlaySceneSpa::onTweezers() {
    girl_.idle->play("eyeBro_0", false);
    steps()
        .after(kTweezerPinch)
        .then([this] { playEffect("tweezer.mp3"); })
        .after(kTweezerDone)
        .then([this] {
            girl_.idle->play("ready", true);
            browArmed_ = true;
        })
        .run();
}

// The slices come off at 5.0 s, the cucumber's button is back at 6.8 s and the pimple tool is
// armed at 7.46 s. The jump sound follows the chord because the chord stops whatever is playing.
void GamePlaySceneSpa::onCucumber() {
    girl_.idle->play("cucumberOn", false);
    main_->play("timer", false);
    playEffect("decoration-apply.mp3");
    steps()
        .after(kCucumberTimer)
        .then([this] {
            dark_->setOpacity(0);
            dark_->setVisible(false);
            playEffect("decoration-apply.mp3");
            girl_.idle->play("onMaskApply", false);
        })
        .after(kCucumberOff)
        .then([this] {
            girl_.idle->play("breathing", true);
            buttons_[kCucumber]->setVisible(true);
            chord();
            shelfTimeline_->play("inComing_2", false);
            playEffect("jump_0.mp3");
        })
        .after(kPimpleShelf)
        .then([this] {
            shelfTimeline_->play("ready_5", true);
            arm(kPimple);
            playEffect("pimples-remove.mp3");
        })
        .run();
}

// The same 0.5 s delay is used three times, giving clicks at 0.5 and 1.0 s and the fade step at
// 1.5 s; the spray is armed at 3.0 s.
void GamePlaySceneSpa::onPimple() {
    girl_.idle->play("pimpleClick", false);
    steps()
        .after(kCutterClick)
        .then([this] { playEffect("Nails-cutter.mp3"); })
        .after(kCutterClick)
        .then([this] { playEffect("Nails-cutter.mp3"); })
        .after(kCutterClick)
        .then([this] { dark_->setOpacity(0); })
        .after(kPimpleDone)
        .then([this] {
            girl_.action->play("breathing_1", true);
            buttons_[kPimple]->setVisible(true);
            chord();
            shelfTimeline_->play("ready_6", true);
            arm(kSpray);
        })
        .run();
}

// --- touch-up and cancel ---------------------------------------------------------------

void GamePlaySceneSpa::ownTouchEnded(const Touch&, Vec2) {
    particles().starTrail->stop();
    // False when the tool finished during the drag or when nothing was picked up, so a finished
    // tool isn't sent back a second time.
    if (held_[current_]) putBack(current_);
}

// Letting go early costs no progress: a mask left at opacity 100 needs 146 more strokes instead of
// 246.
void GamePlaySceneSpa::putBack(int tool) {
    // Ends the tool's loop too.
    stopAllEffect();
    playEffect("whooshOut.mp3");
    indication_->play("base", true);
    main_->play("base", false);
    held_[tool] = false;
    particles().moveTrail->stop();
    endDrag();
    // The button stays armed and the target keeps what the strokes gave it.
    stepsOn(dumy_)
        .action(new MoveTo(kToolReturns, buttonPlace(tool)))
        .then([this, tool] {
            dumy_->setVisible(false);
            buttons_[tool]->setVisible(true);
        })
        .run();
}

// --- shared bits -----------------------------------------------------------------------

void GamePlaySceneSpa::arm(int tool) {
    sparkles_[tool]->restart();
    armed_[tool] = true;
}

void GamePlaySceneSpa::stopSparkle(int tool) { sparkles_[tool]->stop(); }

// Gives the button's position in the space of dumy_'s parent, which is what MoveTo needs. With an
// unscaled, unrotated shelf whose origin lies at x = 300 in the room, a button at x = 40 gives
// 340. It is read when the flight is set up, so a shelf that slides during those 0.2 s isn't
// followed.
Vec2 GamePlaySceneSpa::buttonPlace(int tool) const {
    // The button sits on the shelf, the held tool in the room: through the world.
    Node* button = buttons_[tool];
    Node* shelf = button->parent();
    Node* room = dumy_->parent();
    if (!shelf || !room) return button->position();
    return room->toNodeSpace(shelf->toWorldSpace(button->position()));
}

// Also serves as the way to end a looping sound, as with the shower and the wax timer. A sound
// that should be heard along with the cheer has to be started after this call.
void GamePlaySceneSpa::chord(bool board, bool bursts) {
    stopAllEffect();
    playRandomCheer(board);
    if (bursts) celebrateStep();
}

void GamePlaySceneSpa::finale() { levelEnd(); }
