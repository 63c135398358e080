/*
 * Runs the level in which a shirt is cut, sewn and decorated, adding a seam and a choice of items
 * to the workbench's fabric steps. After the cut, fabricCut brings in the sewing machine; touches
 * then drive the seam until sewingDone enables the category tabs. A tab opens the grid, a picked
 * thumbnail flies to its target, and itemLanded brings the tabs back for the next round. Once
 * every category has been opened, a landing shows the tick, and the tick ends the level.
 * sewingReady_ and gridOpen_ decide what a touch may do, and timed chains set them only after the
 * animations have had their time.
 */
#include "levels/stitching-b/GamePlaySceneStitchingB.h"

#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"
#include "shell/Numbered.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

using Work = Workbench::Work;

// Buttons 0-2 work the fabric; 3-6 are the category tabs of categories 0-3.
constexpr int kFirstTab = 3;
constexpr int kLastTab = 6;

// The positions in `work` are button numbers. levelStep subtracts kFirstTab to get a category, so
// the Tab entries must stay together at 3 to 6, in category order.
const Workbench::Table kShirtBench{
    .rootFile = "stitchingB.csb",
    .stripFile = "stitchingBBtn.csb",
    .popupFile = "stitchingPopB.csb",
    .buttons = 7,
    .work = {Work::Spray, Work::Iron, Work::Chalk, Work::Tab, Work::Tab, Work::Tab, Work::Tab},
    .fabricOf = {},
    .fabrics = 1,
    .fabric = {{{"bg/wrinkle", "bg/outLine", "", {5.0, 4.66, 4.0}}}},
    .fabricInSound = nullptr,
};

FrameValues shirtValues() {
    FrameValues v = FrameValues::forLevel(4, &GamePlaySceneJeweleryMaking::createScene);
    v.soundButton = {490.0f, 860.0f};
    // "applyItem.mp3" at take-off; the gate stays closed until 0.5 s after the landing.
    v.flightClosesGate = true;
    return v;
}
const FrameValues kStitchingB = shirtValues();

// The seam is sewn once the popup's timeline has passed this frame.
constexpr int kSeamSewn = 2334;
constexpr const char* kSeam = "stitching";

// Seconds between the steps, in the order the level runs.
constexpr double kFabricLeaves = 1.0;
constexpr double kMachineReady = 1.0;
constexpr double kTabsCome = 2.0;
constexpr double kGridComes = 0.5;
constexpr double kTabsReturn = 0.5;
constexpr double kTickPops = 0.2;
constexpr float kTickScale = 0.9f;
constexpr double kLevelEnds = 1.0;

// For category 2 and item 3 this gives "stitchingB/item_2/3.png"; the thumbnail has the same name
// inside "small/".
std::string itemImage(int category, int n) {
    return "stitchingB/item_" + std::to_string(category) + "/" + std::to_string(n) + ".png";
}
std::string thumbnailImage(int category, int n) {
    return "stitchingB/item_" + std::to_string(category) + "/small/" + std::to_string(n) + ".png";
}

}  // namespace

GamePlaySceneStitchingB::GamePlaySceneStitchingB() : Workbench(kStitchingB, kShirtBench) {}

GamePlaySceneStitchingB* GamePlaySceneStitchingB::create() { return createScreen<GamePlaySceneStitchingB>(); }

Scene* GamePlaySceneStitchingB::createScene() { return createScreenScene<GamePlaySceneStitchingB>(); }

// --- building the shirt's pieces -----------------------------------------------------------------

void GamePlaySceneStitchingB::lookUpButtonPieces(int n) {
    // The bench looks up buttons 0-6; the thumbnails and targets come in the same pass.
    if (n != 0) return;
    // The thumbnails belong to the strip, the items they turn into belong to the popup.
    for (int i = 0; i < kItems; ++i) thumbs_[i] = pieceAt(strip_, numbered("color_", i));
    for (int c = 0; c < kCategories; ++c) items_[c] = spritePiece(popup_, numbered("stand/item_", c));
}

void GamePlaySceneStitchingB::lookUpLevelPieces() {
    // With secondPage_ false here, the first togglePage shows the upper half of the thumbnails.
    sewingReady_ = sewingBegun_ = seamEnded_ = gridOpen_ = secondPage_ = false;
    category_ = 0;
    opened_.fill(false);
    shirt_ = pieceAt(popup_, "stand/shirt");
    nextPage_ = pieceAt(strip_, "next");
    backPage_ = pieceAt(strip_, "back");
    setFlightEffects(particles().moveTrail, particles().endScene);
    // The timeline keeps this callback, so it holds the level weakly and does nothing once the
    // level is gone.
    Weak<GamePlaySceneStitchingB> self(this);
    popupTl_->setOnFinished([self](const std::string& animation) {
        if (GamePlaySceneStitchingB* level = self.get()) level->stitchingEnded(animation);
    });
    checkSeamLength();
}

// Probes a separate timeline, which leaves the one on screen at its own animation and frame. It
// jumps to frame 2335, the first one seamTest accepts. A shorter seam is only logged, because
// seamEnded_ completes it anyway.
void GamePlaySceneStitchingB::checkSeamLength() {
    // A seam that ends at or before its frame would never be sewn by the frame alone.
    Ref<Timeline> probe(Timeline::create(table_.popupFile));
    probe->play(kSeam, false);
    probe->gotoFrameAndPause(kSeamSewn + 1);
    if (probe->currentAnimation() != kSeam) {
        log::warning("%s: \"%s\" does not reach frame %d; the seam ends at its last frame", table_.popupFile, kSeam,
                  kSeamSewn + 1);
    }
}

// --- touch-down ------------------------------------------------------------------------------------

bool GamePlaySceneStitchingB::ownTouchBegan(const Touch& touch, Vec2 at) {
    // Each index is tried as button, cut and thumbnail before the next one. A button or thumbnail
    // that claims the touch ends the search; a cut does not, so the later tests still run.
    if (stepsStarted_) {
        for (int n = 0; n < kItems; ++n) {
            if (n <= kLastTab && touchStepButton(n, touch, at) == Handled::Claimed) return true;
            if (n < kCuts) touchCut(0, n, at);
            if (touchThumbnail(n, at) == Handled::Claimed) return true;
        }
    }
    if (touchPageButtons(at)) return true;
    if (touchTick(at)) return true;
    touchSewing(at);
    return true;
}

// Button 3 opens category 0 and button 6 opens category 3.
Workbench::Handled GamePlaySceneStitchingB::levelStep(int n, const Touch&, Vec2) {
    openCategory(n - kFirstTab);
    // The tab press is the whole touch.
    return Handled::Claimed;
}

// The tabs leave first and the grid follows 0.5 s later. gridOpen_ stays false until then, so no
// thumbnail can be picked on the way in.
void GamePlaySceneStitchingB::openCategory(int c) {
    category_ = c;
    opened_[c] = true;
    busy_ = true;
    stripTl_->play("outGoing_1", false);
    steps()
        .after(kGridComes)
        .then([this] {
            stripTl_->play("gridIn", false);
            gridOpen_ = true;
            busy_ = false;
        })
        .run();
    for (int n = 0; n < kItems; ++n) {
        // All thumbnails are changed at once, on both pages, so turning the page only has to
        // switch visibility.
        if (auto* sprite = dynamic_cast<Sprite*>(thumbs_[n])) sprite->setTexture(thumbnailImage(c, n));
    }
    togglePage();
}

// Indices below kItems / 2 form one page and the rest the other. Opening a category also comes
// through here, so the page shown flips with each opening as well as with each arrow.
void GamePlaySceneStitchingB::togglePage() {
    secondPage_ = !secondPage_;
    for (int n = 0; n < kItems; ++n) thumbs_[n]->setVisible((n >= kItems / 2) == secondPage_);
}

// The machine takes touches 2 s after the cut: 1 s for the fabric to leave and 1 s for "stitchIn".
// Sewing any sooner would replace that animation on the same timeline.
void GamePlaySceneStitchingB::fabricCut(int) {
    popupTl_->play("out", false);
    stripTl_->play("outGoing_0", false);
    steps()
        .after(kFabricLeaves)
        .then([this] {
            successBurst();
            popupTl_->play("stitchIn", false);
        })
        .after(kMachineReady)
        .then([this] {
            sewingReady_ = true;
            machine_->play("ready", true);
        })
        .run();
}

Workbench::Handled GamePlaySceneStitchingB::touchThumbnail(int n, Vec2 at) {
    Node* thumb = thumbs_[n];
    if (!gridOpen_ || !thumb->isVisible() || !thumb->boundingBox().containsPoint(at)) return Handled::GoOn;
    // Closing the grid before the flight starts keeps a second touch from picking another item.
    gridOpen_ = false;
    celebrateStep();
    updateTexture(category_, itemImage(category_, n), thumb, items_[category_], n);
    return Handled::Claimed;
}

bool GamePlaySceneStitchingB::touchPageButtons(Vec2 at) {
    if (!gridOpen_) return false;
    // With two pages, both arrows do the same thing.
    if (!nextPage_->boundingBox().containsPoint(at) && !backPage_->boundingBox().containsPoint(at)) return false;
    togglePage();
    return true;
}

bool GamePlaySceneStitchingB::touchTick(Vec2 at) {
    // While its scale is 0 the tick's box is empty.
    if (!tick_->boundingBox().containsPoint(at)) return false;
    onTick();
    return true;
}

void GamePlaySceneStitchingB::onTick() {
    // A pop still running would scale the tick up again after the next line. At scale 0 it cannot
    // be hit twice.
    tick_->stopActions();
    tick_->setScale(0.0f);
    particles().endScene->restart();
    stripTl_->play("outGoing_1", false);
    strip_->setVisible(false);
    busy_ = true;
    playEffect("pick.mp3");
    playEffect("when-wear-dress.mp3");
    playEffect("wear-dress.mp3");
    steps().after(kLevelEnds).then([this] { levelEnd(); }).run();
}

// --- the item flight --------------------------------------------------------------------------------

void GamePlaySceneStitchingB::itemLanded(int category, const std::string& image, Node* target, int) {
    playEffect(numbered("nEx_", static_cast<int>(Random::next() % 6), ".mp3"));
    playEffect(randomSuccessSound());
    target->setVisible(true);
    if (auto* sprite = dynamic_cast<Sprite*>(target)) sprite->setTexture(image);
    rootTl_->play("gridOut", false);
    bool everyCategory = true;
    // This counts openings, not landings: with categories 0 to 2 opened there is no tick yet, and
    // the landing after category 3 is opened brings it.
    for (bool seen : opened_) everyCategory = everyCategory && seen;
    if (everyCategory) tick_->run(new Ease(Easing::CubicInOut, new ScaleTo(kTickPops, kTickScale)));
    // The print covers the plain shirt for good.
    if (category == 2) {
        shirt_->setVisible(false);
        shirt_->setScale(0.0f);
    }
    // busy_ stays set for the 0.5 s in which the grid leaves, and is cleared as the tabs come in.
    busy_ = true;
    stripTl_->play("gridOut", false);
    steps()
        .after(kTabsReturn)
        .then([this] {
            stripTl_->play("inComing_1", false);
            busy_ = false;
            playEffect("jump_0.mp3");
        })
        .run();
}

// --- sewing ---------------------------------------------------------------------------------------------

void GamePlaySceneStitchingB::touchSewing(Vec2 at) {
    if (!sewingReady_ || !popup_->boundingBox().containsPoint(at)) return;
    machine_->play("working", true);
    // Only the first touch starts the seam. Later ones resume it where the last lift paused it;
    // playing it again would begin from its first frame.
    if (!sewingBegun_) {
        sewingBegun_ = true;
        popupTl_->play(kSeam, false);
    } else {
        popupTl_->resume();
    }
    stopAllEffect();
    playEffect("sewing-machine.mp3", true);
    seamTest();
}

void GamePlaySceneStitchingB::stitchingEnded(const std::string& animation) {
    // The popup's timeline also finishes "out", "stitchIn" and "stitchOut", which must not count
    // as a sewn seam.
    if (animation == kSeam) seamEnded_ = true;
}

// Called from touch-down, move and lift, not from a clock. If the seam runs out under a still
// finger, seamEnded_ remembers it until the next touch event.
void GamePlaySceneStitchingB::seamTest() {
    if (!sewingReady_) return;
    // The frame counts only while the seam is the current animation. Frame 2334 is not enough,
    // 2335 is.
    bool pastTheMark = popupTl_->currentAnimation() == kSeam && popupTl_->currentFrame() > kSeamSewn;
    if (pastTheMark || seamEnded_) sewingDone();
}

void GamePlaySceneStitchingB::sewingDone() {
    // Cleared first, so that further moves and the lift of the same finger cannot finish the seam
    // again.
    sewingReady_ = false;
    popupTl_->play("stitchOut", false);
    stopAllEffect();
    steps()
        .after(kTabsCome)
        .then([this] {
            stripTl_->play("inComing_1", false);
            playEffect("jump_0.mp3");
            // The tabs are enabled only here, 2 s after the seam is done, together with their
            // glow.
            for (int n = kFirstTab; n <= kLastTab; ++n) {
                enabled_[n] = true;
                glow_[n]->restart();
            }
        })
        .run();
}

// --- touch-move, touch-up and cancel ------------------------------------------------------------------

void GamePlaySceneStitchingB::ownTouchMoved(const Touch& touch, Vec2 at) {
    particles().starTrail->setPosition(at);
    moveTool(touch, at);
    seamTest();
}

void GamePlaySceneStitchingB::ownTouchEnded(const Touch& touch, Vec2) {
    particles().starTrail->stop();
    releaseTool(touch);
    // Outside the sewing phase a lift must leave the popup's timeline and the sounds alone.
    if (!sewingReady_) return;
    // Every lift pauses the seam, wherever the finger was.
    popupTl_->pause();
    machine_->play("ready", true);
    stopAllEffect();
    // Must come after the pause: if this lift finishes the seam, sewingDone starts "stitchOut" on
    // the same timeline, and a later pause would freeze it.
    seamTest();
}
