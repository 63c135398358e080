#include "levels/wake-up/GamePlaySceneWakeUp.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/cleaning/GamePlaySceneCleaning.h"
#include "shell/ScreenFactory.h"
#include "shell/Numbered.h"

using namespace loom;

namespace {

constexpr const char* kRoomTree = "wakeUp.csb";
constexpr const char* kGirlFile = "g_wakeUp.csb";

// The strip's buttons: the sprite a drag shows under the finger; null where the
// button is tapped (0 starts the brushing, 2 is the glass of water).
constexpr std::array<const char*, GamePlaySceneWakeUp::kButtons> kDragged{
    nullptr, "scenes/wakeUp/brush.png", nullptr, "scenes/wakeUp/egg.png", "scenes/wakeUp/juice.png",
    "scenes/wakeUp/panCake.png"};
constexpr int kStartBrushing = 0;
constexpr int kBrush = 1;
constexpr int kRinse = 2;
constexpr int kEgg = 3;
constexpr int kJuice = 4;
constexpr int kPancake = 5;

// Each brush stroke on her face grows the foam by this much; brushing is done above 0.95.
constexpr double kFoamStep = 0.01;
constexpr float kFoamFull = 0.99f;
constexpr double kFoamDone = 0.95;

// Seconds between the steps, in the order the level runs.
constexpr double kNightEnds = 2.0;
constexpr double kAlarmRings = 2.0;
constexpr double kStripComes = 1.0;
constexpr double kFirstButton = 0.5;
constexpr double kBrushingSounds = 0.5;
constexpr double kBrushReady = 2.0;
constexpr double kGlassReady = 2.0;
constexpr double kGuggle = 1.0;
constexpr double kBreakfastStrip = 3.2;
constexpr double kBreakfastReady = 1.66;
constexpr double kEating = 2.0;
constexpr double kWardrobeOpens = 0.66;
constexpr double kWardrobeReady = 1.0;
constexpr double kTickPops = 0.2;
constexpr float kTickScale = 0.9f;
constexpr double kPhoneComes = 1.66;
constexpr double kPhoneRings = 1.0;
constexpr double kSecondRing = 1.0;
constexpr double kPopUp = 1.5;
constexpr double kPhoneGoes = 3.5;
constexpr double kLevelEnds = 1.0;

FrameValues wakeUpValues() {
    return FrameValues::forLevel(1, &GamePlaySceneCleaning::createScene);
}

}  // namespace

GamePlaySceneWakeUp::GamePlaySceneWakeUp() : SceneFrame(wakeUpValues()) {}

GamePlaySceneWakeUp* GamePlaySceneWakeUp::create() { return createScreen<GamePlaySceneWakeUp>(); }

Scene* GamePlaySceneWakeUp::createScene() { return createScreenScene<GamePlaySceneWakeUp>(); }

// --- building the room -----------------------------------------------------------------

void GamePlaySceneWakeUp::buildContent() {
    active_.fill(false);
    phoneReady_.fill(false);
    current_ = 0;
    outfit_ = 0;
    busy_ = buttonsIn_ = alarmReady_ = wardrobeReady_ = false;
    createParticles();
    loadRoom();
    loadGirl();
}

void GamePlaySceneWakeUp::createParticles() {
    addLevelParticles(ParticleOrder::ClickThenChange);
}

void GamePlaySceneWakeUp::loadRoom() {
    const LoadedRoot root = loadLevelRoot(kRoomTree);
    roomTree_ = root.tree;
    room_ = root.timeline;
    dressPart_ = particlesUnder(roomTree_, "dressPart");
    dressPart_->stop();
}

void GamePlaySceneWakeUp::loadGirl() {
    girl_ = loadCharacter(roomTree_, "mainGirl", kGirlFile);
    dress_ = pieceAt(girl_.node, "center/uBody/dressB/dress");
    dressD_ = pieceAt(girl_.node, "center/dBody/dressD");
    outfitUp_ = spritePiece(girl_.node, "center/uBody/dressB/dR");
    outfitDown_ = spritePiece(girl_.node, "center/dBody/dR");
    outfitUp_->setVisible(false);
    outfitDown_->setVisible(false);
    foam_ = pieceAt(girl_.node, "center/uBody/faceB/brushB");
    foam_->setScale(0.0f);
}

void GamePlaySceneWakeUp::finishContent() {
    lookUpRoomPieces();
    lookUpButtons();
}

void GamePlaySceneWakeUp::lookUpRoomPieces() {
    dumy_ = spritePiece(roomTree_, "dumy");
    setDragProxy(dumy_);
    touchLoc_ = pieceAt(roomTree_, "touchLoc");
    indication_ = attachTimeline(pieceAt(roomTree_, "indication"), "indication.csb");
    strip_ = pieceAt(roomTree_, "btns");
    stripTimeline_ = attachTimeline(strip_, "wakeUpBtn.csb");
    clock_ = pieceAt(roomTree_, "bg/clock");
    attachTimeline(clock_, "clock.csb")->play("clockWork", true);
    Node* cabnet = pieceAt(roomTree_, "bg/cabnet");
    wardrobe_ = attachTimeline(cabnet, "cabnet.csb");
    tick_ = pieceAt(cabnet, "tickBtn");
    tick_->setScale(0.0f);
    bed_ = attachTimeline(pieceAt(roomTree_, "bg/bed"), "bed.csb");
    phone_ = pieceAt(roomTree_, "mobile");
    phoneTimeline_ = attachTimeline(phone_, "mobile.csb");
}

void GamePlaySceneWakeUp::lookUpButtons() {
    for (int n = 0; n < kButtons; ++n) {
        active_[n] = false;
        buttons_[n] = pieceAt(strip_, numbered("btn_", n));
        buttonGlow_[n] = particlesUnder(buttons_[n], "part");
        buttonGlow_[n]->stop();
    }
}

// --- the intro -------------------------------------------------------------------------

void GamePlaySceneWakeUp::intro() {
    steps()
        .after(kNightEnds)
        .then([this] { room_->play("nightOut", false); })
        .after(kAlarmRings)
        .then([this] {
            room_->play("wakeReady", true);
            alarmReady_ = true;
            playEffect("alarm-clock.mp3", true);
            indication_->play("ani", true);
        })
        .run();
}

// --- touch-down --------------------------------------------------------------------------

bool GamePlaySceneWakeUp::ownTouchBegan(const Touch& touch, Vec2 at) {
    if (buttonsIn_) {
        for (int n = 0; n < kButtons; ++n) {
            if (touchButton(n, touch, at) == Handled::Claimed) return true;
            if (n == kStartBrushing || n == kBrush) touchPhone(n, at);
        }
    }
    changeOutfit(at);
    touchTick(touch);
    stopAlarm(at);
    return true;
}

GamePlaySceneWakeUp::Handled GamePlaySceneWakeUp::touchButton(int n, const Touch& touch, Vec2 at) {
    if (!hitInParent(buttons_[n], touch) || !active_[n]) return Handled::GoOn;
    current_ = n;
    if (n == kStartBrushing) {
        onStartBrushing();
        return Handled::GoOn;
    }
    if (n == kRinse) {
        onRinse();
        return Handled::GoOn;
    }
    // The brush or a breakfast item: already in the hand, the touch goes on.
    if (isDragging(n)) return Handled::GoOn;
    pickUp(n, touch, at);
    return Handled::Claimed;
}

void GamePlaySceneWakeUp::tapButton(int n, const char* clickAnimation) {
    active_[n] = false;
    playEffect("pick.mp3");
    buttons_[n]->stopActions();
    buttons_[n]->setScale(1.0f);
    buttonGlow_[n]->stop();
    stripTimeline_->play(clickAnimation, false);
}

void GamePlaySceneWakeUp::onStartBrushing() {
    tapButton(kStartBrushing, "click_0");
    steps()
        .after(kBrushingSounds)
        .then([this] {
            playEffect("move_sound.mp3");
            playEffect("brushing-teeths.mp3");
        })
        .run();
    steps()
        .after(kBrushReady)
        .then([this] {
            active_[kBrush] = true;
            stripTimeline_->play("ready_1", true);
            buttonGlow_[kBrush]->restart();
            indication_->play("ani_0", true);
        })
        .run();
}

void GamePlaySceneWakeUp::onRinse() {
    tapButton(kRinse, "click_2");
    steps()
        .after(kGuggle)
        .then([this] {
            girl_.idle->play("guggle", false);
            foam_->setVisible(false);
            playEffect("water-guggling.mp3");
        })
        .run();
    steps()
        .after(kBreakfastStrip)
        .then([this] {
            stripTimeline_->play("inComing_1", false);
            room_->play("goBack", false);
            girl_.idle->play("breathing", true);
            playEffect("whooshOut.mp3");
            playRandomCheer();
        })
        .after(kBreakfastReady)
        .then([this] {
            for (int n : {kEgg, kJuice, kPancake}) setActive(n);
        })
        .run();
}

void GamePlaySceneWakeUp::pickUp(int n, const Touch& touch, Vec2 at) {
    // The proxy takes the item under the finger and its button hides.
    grab(touch, n, buttons_[n], kDragged[n], at);
    playEffect("pick.mp3");
    if (n == kBrush) {
        playEffect("teeth-brushC.mp3", true);
        indication_->play("base", true);
        girl_.idle->play("brushTeeth", false);
    } else {
        indication_->play("ani_1", true);
    }
    particles().moveTrail->setPosition(at);
    particles().moveTrail->restart();
}

void GamePlaySceneWakeUp::touchPhone(int tap, Vec2 at) {
    if (!phoneReady_[tap] || !phone_->boundingBox().containsPoint(at)) return;
    phoneReady_[tap] = false;
    phoneTimeline_->play(numbered("click_", tap), false);
    playEffect("sel_1.mp3");
    if (tap == 0) {
        onFirstCall();
    } else {
        onSecondCall();
    }
}

void GamePlaySceneWakeUp::onFirstCall() {
    steps()
        .after(kSecondRing)
        .then([this] {
            phoneTimeline_->play("ready_1", false);
            phoneReady_[1] = true;
        })
        .run();
}

void GamePlaySceneWakeUp::onSecondCall() {
    steps()
        .after(kPopUp)
        .then([this] {
            girl_.action->play("pop_0", false);
            playEffect("popUps/popup-3.mp3");
        })
        .after(kPhoneGoes)
        .then([this] {
            phoneTimeline_->play("outGoing", false);
            playEffect("whooshOut.mp3");
        })
        .after(kLevelEnds)
        .then([this] { levelEnd(); })
        .run();
}

void GamePlaySceneWakeUp::changeOutfit(Vec2 at) {
    if (!wardrobeReady_ || !touchLoc_->boundingBox().containsPoint(at)) return;
    tick_->run(new Ease(Easing::CubicInOut, new ScaleTo(kTickPops, kTickScale)));
    outfit_ = (outfit_ + 1) % kOutfits;
    log::debug("outfit = %d", outfit_);
    celebrateStep();
    dressPart_->restart();
    dress_->setVisible(false);
    dressD_->setVisible(false);
    outfitUp_->setVisible(true);
    outfitDown_->setVisible(true);
    outfitUp_->setTexture(numbered("wakeUp/dress/up_", outfit_, ".png"));
    outfitDown_->setTexture(numbered("wakeUp/dress/down_", outfit_, ".png"));
    playEffect("pick.mp3");
    playEffect(numbered("sounds/girl_ex_", static_cast<int>(Random::next() % 3), ".mp3"));
    playEffect(randomMusicSting());
}

void GamePlaySceneWakeUp::touchTick(const Touch& touch) {
    // While its scale is 0 (before the first outfit change) the tick's box is empty.
    if (hitInParent(tick_, touch)) onTick();
}

void GamePlaySceneWakeUp::onTick() {
    // Tapped during its pop-in, the tick would otherwise grow back.
    tick_->stopActions();
    tick_->setScale(0.0f);
    wardrobeReady_ = false;
    particles().endScene->restart();
    playEffect("pick.mp3");
    playEffect("when-wear-dress.mp3");
    playEffect("wear-dress.mp3");
    stripTimeline_->play("inComing", false);
    girl_.idle->pause();
    girl_.action->play("changeDress", false);
    wardrobe_->play("close", false);
    playEffect("whooshOut.mp3");
    steps()
        .after(kPhoneComes)
        .then([this] {
            girl_.idle->resume();
            phoneTimeline_->play("inComing", false);
            playEffect("jump_0.mp3");
        })
        .after(kPhoneRings)
        .then([this] {
            phoneTimeline_->play("ready_0", true);
            phoneReady_[0] = true;
        })
        .run();
}

void GamePlaySceneWakeUp::stopAlarm(Vec2 at) {
    if (!alarmReady_ || !clock_->boundingBox().containsPoint(at)) return;
    alarmReady_ = false;
    // Ends the alarm's loop too.
    stopAllEffect();
    playEffect("whooshOut.mp3");
    indication_->play("base", true);
    room_->play("awake", false);
    bed_->play("awake", false);
    playEffect("pick.mp3");
    celebrateStep();
    steps()
        .after(kStripComes)
        .then([this] {
            buttonsIn_ = true;
            stripTimeline_->play("inComing_0", false);
            playEffect("jump_0.mp3");
        })
        .after(kFirstButton)
        .then([this] {
            active_[kStartBrushing] = true;
            stripTimeline_->play("ready_0", true);
            buttonGlow_[kStartBrushing]->restart();
        })
        .run();
}

// --- touch-move --------------------------------------------------------------------------

void GamePlaySceneWakeUp::ownTouchMoved(const Touch&, Vec2 at) {
    particles().starTrail->setPosition(at);
    if (!isDragging(current_)) return;
    if (current_ == kBrush) {
        brushMove(at);
    } else if (current_ >= kEgg) {
        foodMove(at);
    }
}

void GamePlaySceneWakeUp::brushMove(Vec2 at) {
    followDrag(at);
    particles().moveTrail->setPosition(at);
    if (!touchLoc_->boundingBox().containsPoint(at) || foam_->scale() >= kFoamFull) return;
    indication_->play("base", true);
    // Added as a double and kept as a float: 95 strokes leave it at 0.9499994, so the
    // 96th finishes.
    float grown = static_cast<float>(static_cast<double>(foam_->scale()) + kFoamStep);
    foam_->setScale(grown);
    if (grown > kFoamDone) brushingDone();
}

void GamePlaySceneWakeUp::brushingDone() {
    particles().moveTrail->stop();
    foam_->setScale(1.0f);
    stopAllEffect();
    playRandomCheer();
    active_[kBrush] = false;
    celebrateStep();
    buttonGlow_[kBrush]->stop();
    reSetNode(buttons_[kBrush]);
    buttons_[kBrush]->setScale(1.0f);
    // The brush goes back to its button; the glass is ready 2 s after it is there.
    sendBack([this] {
        stripTimeline_->play("ready_2", true);
        steps().after(kGlassReady).then([this] { setActive(kRinse); }).run();
    });
}

void GamePlaySceneWakeUp::foodMove(Vec2 at) {
    followDrag(at);
    particles().moveTrail->setPosition(at);
    // The item's own box must reach her: the finger alone over her is not enough.
    if (checkCollosion(touchLoc_, dumy_)) eat(current_);
}

void GamePlaySceneWakeUp::eat(int n) {
    indication_->play("base", true);
    particles().moveTrail->stop();
    busy_ = true;
    stopAllEffect();
    playRandomCheer();
    // Eaten: the proxy hides and the item's button stays hidden for good.
    endDrag();
    active_[n] = false;
    celebrateStep();
    dumy_->setVisible(false);
    girl_.action->play(numbered("eat_", n - kEgg), false);
    playEffect(n == kJuice ? "drink.mp3" : "eat_1.mp3");
    stepsOn(dumy_).after(kEating).then([this, n] { afterEating(n); }).run();
}

void GamePlaySceneWakeUp::afterEating(int n) {
    busy_ = false;
    if (n == kJuice) playEffect("delicious.mp3");
    if (active_[kEgg] || active_[kJuice] || active_[kPancake]) return;
    stripTimeline_->play("outGoing", false);
    room_->play("toCabine", false);
    playEffect("whooshOut.mp3");
    wardrobeOpens();
}

void GamePlaySceneWakeUp::wardrobeOpens() {
    steps()
        .after(kWardrobeOpens)
        .then([this] {
            wardrobe_->play("open", false);
            playEffect("jump_0.mp3");
        })
        .after(kWardrobeReady)
        .then([this] {
            wardrobe_->play("ready", true);
            wardrobeReady_ = true;
        })
        .run();
}

// --- touch-up and cancel -------------------------------------------------------------------

void GamePlaySceneWakeUp::ownTouchEnded(const Touch&, Vec2) {
    particles().starTrail->stop();
    if (!isDragging(current_)) return;
    // Ends the brushing loop too.
    stopAllEffect();
    playEffect("whooshOut.mp3");
    indication_->play("base", true);
    if (current_ == kBrush) girl_.idle->play("breathing", true);
    particles().moveTrail->stop();
    // The foam stays as it is: the next stroke goes on from there.
    sendBack();
}

// --- shared bits ---------------------------------------------------------------------------

void GamePlaySceneWakeUp::setActive(int n) {
    active_[n] = true;
    buttonGlow_[n]->restart();
}
