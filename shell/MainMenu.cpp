/*
 * Builds the menu in two stages: init loads the tree, looks up its nodes and prepares the
 * timelines, and onEnter puts the tree on screen and runs each timeline on its node. From then on
 * the idle loop draws a dress number each round and hands it to the delayed steps, so the model
 * changes into the dress that is on the hanger. onEntryFinished brings in the buttons and then
 * unlocks the title. A touch must pass the shared gate and the promotion flag before a button is
 * tested, and play takes down listeners and actions before the next scene is made.
 */
#include "shell/MainMenu.h"

#include <string>

#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "flow/GamePlaySceneSelection.h"
#include "levels/frame/Steps.h"
#include "promo/NDKHelper.h"
#include "promo/mainAd.h"
#include "shell/ScreenFactory.h"
#include "shell/Numbered.h"

using namespace loom;

namespace {

constexpr const char* kMenuTree = "mainMenu.csb";
constexpr const char* kDesignerFile = "char_designer.csb";
constexpr const char* kModelFile = "g_cleaning.csb";
constexpr const char* kClick = "sounds/selection.mp3";

// The idle loop: a new dress every 9 s, and the model reacting 3.33 s into the
// dressmaker's animation; a change of dress 1.16 s after that.
constexpr double kIdleBefore = 2.0;
constexpr double kIdleAfter = 7.0;
// The two waits add up to 4.49 s, well inside the 7 s left of the round, so a change of dress is
// started before the next round draws a new one. Keep the sum below kIdleAfter.
constexpr double kModelReacts = 3.33;
constexpr double kModelChanges = 1.16;

}  // namespace

MainMenu* MainMenu::create() { return createScreen<MainMenu>(); }

Scene* MainMenu::createScene() { return createScreenScene<MainMenu>(); }

bool MainMenu::init() {
    // The cache is emptied before the tree loads; done later, it would drop the images just
    // loaded.
    TextureCache::instance().removeAll();
    settings::bannerAllowed.set(true);
    // Every visit points the level map at level 1 again.
    settings::cLevel.set(0);
    registerListeners();
    titleReady_ = false;
    promotionShowing_ = false;
    loadMenuTree();
    loadCharacters();
    return true;
}

void MainMenu::registerListeners() {
    EventDispatcher& events = EventDispatcher::instance();
    events.setAccelerometerEnabled(true);
    auto* tilt = make<AccelerationListener>();
    tilt->onAcceleration = [](const Acceleration&) {};
    events.addListener(tilt, this);

    touchListener_ = make<TouchListener>();
    touchListener_->setSwallowTouches(true);
    touchListener_->onBegan = [this](const Touch& t) { return onTouchBegan(t); };
    touchListener_->onMoved = [](const Touch&) {};
    touchListener_->onEnded = [](const Touch&) {};
    touchListener_->onCancelled = [](const Touch&) {};
    events.addListener(touchListener_.get(), this);
}

// The node may be null, but the timeline is kept in timelines_ all the same. That entry owns it,
// so the plain pointer in the result stays valid and can be played without a check.
MainMenu::Animated MainMenu::lookUpAnimated(const char* name, const char* file) {
    Animated a{root_->nodeAt(name), Timeline::create(file)};
    timelines_.emplace_back(a.node, a.timeline);
    return a;
}

void MainMenu::loadMenuTree() {
    root_ = NodeTree::load(kMenuTree);
    rootTimeline_ = Timeline::create(kMenuTree);
    timelines_.emplace_back(root_.get(), rootTimeline_);
    rootTimeline_->play("sbase", true);

    play_ = lookUpAnimated("playBtn", "playBtn.csb");
    more_ = lookUpAnimated("moreFun", "moreFun.csb");
    title_ = lookUpAnimated("title", "title.csb");
    playBurst_ = dynamic_cast<ParticleSystem*>(root_->nodeAt("Particle_2"));
    dressBurst_ = dynamic_cast<ParticleSystem*>(root_->nodeAt("Particle_3"));
    // Both bursts stay quiet until restart is called, on pressing play and on a change of dress.
    if (playBurst_) playBurst_->stop();
    if (dressBurst_) dressBurst_->stop();
}

void MainMenu::loadCharacters() {
    designer_ = root_->nodeAt("girl_0");
    model_ = root_->nodeAt("girl_1");
    designerAct_ = Timeline::create(kDesignerFile);
    modelAct_ = Timeline::create(kModelFile);
    Timeline* designerIdle = Timeline::create(kDesignerFile);
    Timeline* modelIdle = Timeline::create(kModelFile);
    // Kept with the menu even where a character is missing: the idle loop plays on them.
    designerIdle->play("breathing", true);
    modelIdle->play("breathing", true);
    // Each character gets two timelines on one node: a breathing loop and one for single moves, so
    // a move need not interrupt the breathing. A null node is skipped in onEnter.
    for (Timeline* t : {designerAct_, designerIdle}) timelines_.emplace_back(designer_, t);
    for (Timeline* t : {modelAct_, modelIdle}) timelines_.emplace_back(model_, t);

    hangerDress_ = dynamic_cast<Sprite*>(root_->nodeAt("girl_0/hanB/dress"));
    modelDress_ = root_->nodeAt("girl_1/center/uBody/dressB/dress");
    modelDressD_ = root_->nodeAt("girl_1/center/dBody/dressD");
    modelUpper_ = dynamic_cast<Sprite*>(root_->nodeAt("girl_1/center/uBody/dressB/dR"));
    modelLower_ = dynamic_cast<Sprite*>(root_->nodeAt("girl_1/center/dBody/dR"));
    // The model starts in her own dress; these two pieces appear with her first change.
    for (Sprite* outfit : {modelUpper_, modelLower_}) {
        if (outfit) outfit->setVisible(false);
    }
}

void MainMenu::onEnter() {
    loadAd::onEnter();
    playbackGroundMusic("bg.mp3");
    addChild(root_.get(), 0);
    for (auto& [node, timeline] : timelines_) {
        if (node) node->run(timeline.get());
    }
    startIdleLoop();
    addBlackBand();
    settings::bannerAllowed.set(true);
    Node* panel = mainAd::createmainAd(nullptr, this);
    // onTouchBegan turns touches away while this flag is set, so a value from an earlier visit
    // must not survive entry.
    settings::isAdShowing.set(false);
    settings::isOnMain.set(true);
    SendMessageWithParams("hideAd", nullptr);
    setScaleY(1.0f);
    if (panel) addChild(panel, 30);
}

void MainMenu::addBlackBand() {
    // Seen only above the design area, when the banner shrinks the screen.
    Sprite* band = Sprite::create("black.png");
    band->setAnchor({0.0f, 0.0f});
    band->setScaleX(9.8f);
    band->setScaleY(10.0f);
    band->setPosition(0.0f, kDesignHeight);
    addChild(band, 20);
}

// Counted from here, the welcome sound comes at 1.0 s, the buttons and title at 1.4 s, and the
// title accepts touches from 2.9 s.
void MainMenu::onEntryFinished() {
    loadAd::onEntryFinished();
    Steps(this)
        .after(1.0)
        .then([this] { playEffect("sounds/welcome.mp3"); })
        .after(0.4)
        .then([this] {
            more_.timeline->play("inComing", false);
            title_.timeline->play("inComing", false);
            play_.timeline->play("inComing", false);
        })
        .after(1.5)
        .then([this] {
            play_.timeline->play("stay", true);
            titleReady_ = true;
        })
        .run();
}

// --- the idle loop ------------------------------------------------------------------

void MainMenu::startIdleLoop() {
    run(new RepeatForever(
        new Sequence({new Delay(kIdleBefore), new Call([this] { idleStep(); }), new Delay(kIdleAfter)})));
}

// The hanger changes at once in every round. Move 0 only makes the model react; move 1 also puts
// her into the same dress 4.49 s later. The number is captured by value because this call has long
// returned by then.
void MainMenu::idleStep() {
    long dress = Random::next() % 4;
    if (hangerDress_) hangerDress_->setTexture(numbered("main/d_", dress, ".png"));
    long move = Random::next() % 2;
    designerAct_->play(numbered("mainAni_", move, ""), false);
    if (move == 0) {
        Steps(this).after(kModelReacts).then([this] { modelAct_->play("exp_0", false); }).run();
        return;
    }
    Steps(this)
        .after(kModelReacts)
        .then([this] { modelAct_->play("exp_1", false); })
        .after(kModelChanges)
        .then([this, dress] { modelChangesInto(static_cast<int>(dress)); })
        .run();
}

void MainMenu::modelChangesInto(int dress) {
    modelAct_->play("changeDress", false);
    if (dressBurst_) dressBurst_->restart();
    // Her own dress is not shown again after this. Later changes only swap the textures of the two
    // outfit pieces.
    for (Node* own : {modelDress_, modelDressD_}) {
        if (own) own->setVisible(false);
    }
    for (Sprite* outfit : {modelUpper_, modelLower_}) {
        if (outfit) outfit->setVisible(true);
    }
    if (modelUpper_) modelUpper_->setTexture(numbered("wakeUp/dress/up_", dress, ".png"));
    if (modelLower_) modelLower_->setTexture(numbered("wakeUp/dress/down_", dress, ".png"));
}

// --- touches --------------------------------------------------------------------------

bool MainMenu::onTouchBegan(const Touch& touch) {
    promotionShowing_ = settings::isAdShowing.get();
    if (!isSceneTouchEnable() || promotionShowing_) return false;
    Vec2 at = touch.locationIn(*this);
    // There is no return here, so where the boxes overlap the same touch can also press play.
    if (more_.node && more_.node->boundingBox().containsPoint(at)) onMoreGames();
    if (play_.node && play_.node->boundingBox().containsPoint(at)) {
        onPlay();
        return false;
    }
    if (titleReady_ && title_.node && title_.node->boundingBox().containsPoint(at)) {
        onTitle();
        return true;
    }
    return false;
}

void MainMenu::onMoreGames() {
    stopAllEffect();
    playEffect(kClick);
    Platform::openUrl(kMoreGamesLink);
}

void MainMenu::onPlay() {
    stopAllEffect();
    playEffect(kClick);
    play_.timeline->play("outGoing", false);
    if (playBurst_) playBurst_->restart();
    settings::firstLoad.set(false);
    // This drops every listener, not just the menu's, and so blocks a second press. It must come
    // before createScene below, or listeners the new screen registers while being built would go
    // too.
    EventDispatcher::instance().removeAllListeners();
    stopActions();
    // This also cuts the click started above, which is why it is played again further down.
    stopAllEffect();
    loadBannerAd(this);
    settings::isOnMain.set(false);
    SendMessageWithParams("showAd", nullptr);
    playEffect(kClick);
    runScene(GamePlaySceneSelection::createScene());
}

void MainMenu::onTitle() {
    // Locks the title for 1 s so that quick taps do not restart its animation. The caller has
    // already checked that the node exists.
    titleReady_ = false;
    playEffect("welcome.mp3");
    title_.timeline->play("onTouch", false);
    title_.node->run(new Sequence({new Delay(1.0), new Call([this] { titleReady_ = true; })}));
}
