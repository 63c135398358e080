/*
 * Builds a level scene in init, puts it on screen in onEnter and starts it in onEntryFinished,
 * calling the level's hooks at fixed points between its own steps. The buttons and the level root
 * are created early but become children only at entry; until then waiting_ holds them. Particle
 * effects and root timelines are likewise only recorded and then attached by placeContent, so a
 * level has to register them before that point in onEnter.
 */
#include "levels/frame/SceneFrame.h"

#include "engine/core/random.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "levels/frame/ItemGrid.h"
#include "promo/exitMenu.h"

using namespace loom;

namespace {
constexpr const char* kPhotoOverlay = "snapShot.csb";
}

SceneFrame::SceneFrame(const FrameValues& values) : values_(values) {}

SceneFrame::~SceneFrame() {
    // A capture still pending would call back into a scene that is gone.
    if (captureId_ != 0) ScreenCapture::instance().cancel(captureId_);
}

bool SceneFrame::init() {
    // The previous scene's images go; only this one's are loaded from here on.
    TextureCache::instance().removeAll();
    registerListeners();
    addBlackBand();
    if (values_.requestsInterstitial) loadInterAd(this, nullptr);
    // The frame's buttons and photo overlay are still null in this hook; finishContent is the
    // first that can use them.
    buildContent();
    createFrameButtons();
    createPhotoOverlay();
    finishContent();
    return true;
}

void SceneFrame::registerListeners() {
    EventDispatcher& events = EventDispatcher::instance();
    events.setAccelerometerEnabled(true);
    auto* tilt = make<AccelerationListener>();
    tilt->onAcceleration = [this](const Acceleration& a) { onAcceleration(a); };
    events.addListener(tilt, this);

    touchListener_ = make<TouchListener>();
    touchListener_->setSwallowTouches(true);
    touchListener_->onBegan = [this](const Touch& t) { return onTouchBegan(t); };
    touchListener_->onMoved = [this](const Touch& t) { onTouchMoved(t); };
    touchListener_->onEnded = [this](const Touch& t) { onTouchEnded(t); };
    touchListener_->onCancelled = [this](const Touch& t) { onTouchCancelled(t); };
    events.addListener(touchListener_.get(), this);
}

void SceneFrame::addBlackBand() {
    // Just above the design area: seen only while a banner shrinks the layer.
    Sprite* band = Sprite::create("black.png");
    // With the anchor at its bottom-left corner the scaled image grows up and to the right from
    // (0, 960), so it covers nothing below y = 960.
    band->setAnchor({0.0f, 0.0f});
    band->setScaleX(9.8f);
    band->setScaleY(10.0f);
    band->setPosition(0.0f, 960.0f);
    addChild(band, 20);
}

void SceneFrame::createFrameButtons() {
    home_ = Sprite::create("home.png");
    next_ = Sprite::create("next_btn.png");
    Sprite* capture = Sprite::create("capture.png");
    capture_ = capture;
    // Scripts and QA reach them as @home, @next and @capture: a banner shrinks the layer
    // and moves them off their design points.
    home_->setName("home");
    next_->setName("next");
    capture->setName("capture");
    waiting_.insert(waiting_.end(), {Ref<Node>(home_), Ref<Node>(next_), Ref<Node>(capture)});
    // The last level has no next: its button keeps scale 0 and is never hit.
    if (!values_.nextShown) next_->setScale(0.0f);
}

void SceneFrame::createPhotoOverlay() {
    overlay_ = NodeTree::load(kPhotoOverlay);
    photoFrame_ = overlay_->nodeAt("frame");
    // Stays null when the overlay has no "frame" or its "pic" is not a sprite, so it needs a test
    // before use.
    pic_ = photoFrame_ ? dynamic_cast<Sprite*>(photoFrame_->nodeAt("pic")) : nullptr;
    overlayTimeline_ = Timeline::create(kPhotoOverlay);
    addChild(overlay_, 3);
    overlay_->run(overlayTimeline_);
}

ParticleSystem* SceneFrame::addParticles(const std::string& file, Vec2 at) {
    ParticleSystem* system = ParticleSystem::create(file);
    particles_.push_back({Ref<ParticleSystem>(system), at});
    return system;
}

const SceneFrame::LevelParticles& SceneFrame::addLevelParticles(ParticleOrder order) {
    standard_.moveTrail = addParticles("particles/moveParticle.plist");
    standard_.starTrail = addParticles("particles/effect_touxiang_star.plist");
    standard_.endScene = addParticles("particles/endScene.plist");
    standard_.sceneEndMini = addParticles("particles/sceneEndMini.plist");
    if (order == ParticleOrder::ClickThenChange) {
        standard_.click = addParticles("particles/click.plist");
        standard_.change = addParticles("particles/change.plist");
    } else {
        standard_.change = addParticles("particles/change.plist");
        standard_.click = addParticles("particles/click.plist");
    }
    // The level end and the photo both burst with "endScene".
    setEndBurst(standard_.endScene);
    setStepBursts(standard_.sceneEndMini, standard_.change);
    return standard_;
}

void SceneFrame::touchFeedback(Vec2 at) {
    // click stands for the whole set: addLevelParticles fills starTrail before it in either order,
    // so one test covers both.
    if (!standard_.click) return;
    standard_.click->setPosition(at);
    standard_.click->restart();
    standard_.starTrail->setPosition(at);
    standard_.starTrail->restart();
}

SceneFrame::LoadedRoot SceneFrame::loadLevelRoot(const std::string& file) {
    LoadedRoot root{NodeTree::load(file), keep(Timeline::create(file))};
    // The first timeline is returned but does not run yet: placeContent runs both once the root is
    // added. loadCharacter differs, as its timelines run as soon as they are attached.
    setLevelRoot(root.tree, {root.timeline, keep(Timeline::create(file))});
    return root;
}

SceneFrame::Character SceneFrame::loadCharacter(Node* from, const std::string& path, const char* file) {
    Character character;
    character.node = pieceAt(from, path);
    character.action = attachTimeline(character.node, file);
    character.idle = attachTimeline(character.node, file);
    character.idle->play("breathing", true);
    return character;
}

// A second call replaces the root and its timelines, and only the last root is added at entry.
// With a null root placeContent runs no timelines.
void SceneFrame::setLevelRoot(Node* root, std::vector<Timeline*> timelines) {
    root_ = root;
    if (root) waiting_.emplace_back(root);
    rootTimelines_.clear();
    for (Timeline* t : timelines) rootTimelines_.emplace_back(t);
}

void SceneFrame::setFlightEffects(ParticleSystem* trail, ParticleSystem* sparkle) {
    trail_ = trail;
    sparkle_ = sparkle;
}

// A second call destroys the previous grid, so references from earlier calls must not be used
// after it.
ItemGrid& SceneFrame::makeGrid() {
    grid_ = std::make_unique<ItemGrid>(*this);
    return *grid_;
}

void SceneFrame::gridFun() {
    if (grid_) grid_->gridFun();
}

void SceneFrame::gridFunOut() {
    if (grid_) grid_->gridFunOut();
}

void SceneFrame::onEnter() {
    placeFrameButtons();
    placeContent();
    enterContent();
    createExitDialog();
    // Only now does the layer hold these nodes; released earlier, those not yet added could be
    // freed.
    waiting_.clear();
    loadAd::onEnter();
}

void SceneFrame::placeFrameButtons() {
    home_->setPosition(values_.home);
    addChild(home_, 1);
    capture_->setPosition(values_.capture);
    // Scale 0 keeps the button unhittable until something such as a pick scales it up.
    // captureHidden also turns visibility off, so scaling alone does not bring it back.
    capture_->setScale(0.0f);
    if (values_.captureHidden) capture_->setVisible(false);
    addChild(capture_, 1);
    if (values_.soundButtonAtEntry) addSoundButton(values_.soundButton, this);
    next_->setPosition(values_.next);
    addChild(next_, 1);
}

void SceneFrame::placeContent() {
    for (Placed& p : particles_) {
        p.system->setPosition(p.at);
        addChild(p.system.get(), 6);
        // Stopped so that the effect emits nothing until it is restarted, as touchFeedback does
        // with the click.
        p.system->stop();
    }
    if (root_) {
        addChild(root_, 0);
        for (Ref<Timeline>& t : rootTimelines_) root_->run(t.get());
    }
}

void SceneFrame::createExitDialog() {
    // Its creation closes the gate for the scene's first 3 s.
    exitDialog_ = exitMenu::createExitMenu(nullptr, this);
    if (!exitDialog_) return;
    exitDialog_->setGlobalZOrder(10.0f);
    addChild(exitDialog_, 30);
}

void SceneFrame::onEntryFinished() {
    loadAd::onEntryFinished();
    if (values_.voiceOver) playEffect(values_.voiceOver, false);
    intro();
}

Steps SceneFrame::steps() { return stepsOn(this); }

Steps SceneFrame::stepsOn(Node* node) {
    // The guard holds a weak reference, so a chain neither keeps the scene alive nor touches it
    // once freed. It gives false when the scene is gone or leaving_ is set.
    Weak<SceneFrame> self(this);
    return Steps(node, [self] { return self.get() && !self.get()->leaving_; });
}

// Each call takes a number from the random stream, so an extra call shifts the draws after it. A
// draw of 7 gives success_1.mp3.
std::string SceneFrame::randomSuccessSound() { return "sounds/success_" + std::to_string(Random::next() % 3) + ".mp3"; }

std::string SceneFrame::randomMusicSting() { return "sounds/mu_" + std::to_string(Random::next() % 8) + ".mp3"; }

FrameValues FrameValues::forLevel(int n, SceneFactory nextScene) {
    static constexpr const char* kVoiceOvers[] = {"play_0.mp3", "play_1.mp3", "play_2.mp3", "play_3.mp3",
                                                  "play_4.mp3", "play_5.mp3", "play_6.mp3", "play_7.mp3",
                                                  "play_8.mp3", "play_9.mp3"};
    FrameValues v;
    v.level = n;
    // Level 1 speaks play_0.mp3 and level 10 play_9.mp3; outside that range the null makes
    // onEntryFinished skip the sound and go straight to intro. The pointers are to string
    // literals, so they stay valid for as long as the program runs.
    v.voiceOver = n >= 1 && n <= 10 ? kVoiceOvers[n - 1] : nullptr;
    v.nextScene = nextScene;
    v.nextLevelIndex = n;
    return v;
}
