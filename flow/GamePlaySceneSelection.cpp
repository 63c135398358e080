/*
 * Runs the map screen, where a touch on a hut starts that hut's level. The content is built first,
 * then the nodes are looked up in the loaded tree, and the intro brings the huts in before it sets
 * ready_, which lets touches start levels. A touch is matched to a hut index, and that one index
 * picks the level scene, is stored in the settings and names the highlight animation on the next
 * visit. Particles follow the finger throughout.
 */
#include "flow/GamePlaySceneSelection.h"

#include <string>

#include "app/Settings.h"
#include "engine/core/log.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/sprite.h"
#include "levels/cleaning/GamePlaySceneCleaning.h"
#include "levels/dress-up/GamePlaySceneDressUp.h"
#include "levels/hair-style/GamePlaySceneHairStyle.h"
#include "levels/jewellery/GamePlaySceneJeweleryMaking.h"
#include "levels/make-up/GamePlaySceneMakeUp.h"
#include "levels/spa/GamePlaySceneSpa.h"
#include "levels/stage/GamePlaySceneStage.h"
#include "levels/stitching-b/GamePlaySceneStitchingB.h"
#include "levels/stitching/GamePlaySceneStitching.h"
#include "levels/wake-up/GamePlaySceneWakeUp.h"
#include "shell/MainMenu.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

constexpr const char* kMapTree = "selection.csb";

// Hut i starts level i + 1.
const std::array<SceneFactory, GamePlaySceneSelection::kHuts> kLevelScenes{
    &GamePlaySceneWakeUp::createScene,       &GamePlaySceneCleaning::createScene,
    &GamePlaySceneStitching::createScene,    &GamePlaySceneStitchingB::createScene,
    &GamePlaySceneJeweleryMaking::createScene, &GamePlaySceneSpa::createScene,
    &GamePlaySceneHairStyle::createScene,    &GamePlaySceneMakeUp::createScene,
    &GamePlaySceneDressUp::createScene,      &GamePlaySceneStage::createScene,
};

// The map's frame: home in the lower-left corner, no voice-over, no interstitial, and
// neither next nor capture on screen; the sound button comes after the intro.
FrameValues mapValues() {
    FrameValues v;
    v.level = 0;
    v.home = {60.0f, 50.0f};
    v.capture = {60.0f, 460.0f};
    v.next = {580.0f, 540.0f};
    v.nextShown = false;
    v.soundButton = {140.0f, 50.0f};
    v.soundButtonAtEntry = false;
    v.homeScene = &MainMenu::createScene;
    v.nextScene = &GamePlaySceneSelection::createScene;
    v.requestsInterstitial = false;
    return v;
}

// The intro: the huts pop in 0.3 s after the fade, and are ready 1.66 s later.
constexpr double kBeforeHuts = 0.3;
// Added to the wait before it, this makes huts respond about 1.96 s after the intro starts.
constexpr double kHutsComing = 1.66;

}  // namespace

GamePlaySceneSelection::GamePlaySceneSelection() : SceneFrame(mapValues()) {}

GamePlaySceneSelection* GamePlaySceneSelection::create() { return createScreen<GamePlaySceneSelection>(); }

Scene* GamePlaySceneSelection::createScene() { return createScreenScene<GamePlaySceneSelection>(); }

void GamePlaySceneSelection::buildContent() {
    // Cleared before anything else, so that a touch during the build or the intro starts no level.
    ready_ = false;
    // The trail and the click burst are kept in members because touches move and restart them;
    // endScene is passed to the frame below, and the others are only added.
    trail_ = addParticles("particles/moveParticle.plist");
    ParticleSystem* endScene = addParticles("particles/endScene.plist");
    addParticles("particles/sceneEndMini.plist");
    click_ = addParticles("particles/click.plist");
    addParticles("particles/heartFall.plist");
    addParticles("particles/change.plist");
    setEndBurst(endScene);

    root_ = NodeTree::load(kMapTree);
    // Kept because the intro and the highlight both play their animations on it. The second
    // timeline made from the same file is only handed to setLevelRoot.
    rootTimeline_ = Timeline::create(kMapTree);
    setLevelRoot(root_, {rootTimeline_, Timeline::create(kMapTree)});
}

// The lookups read root_, so they have to come after buildContent has loaded the tree.
void GamePlaySceneSelection::finishContent() { lookUpNodes(); }

void GamePlaySceneSelection::lookUpNodes() {
    dumy_ = root_->nodeAt("dumy");
    touchLoc_ = root_->nodeAt("touchLoc");
    indication_ = root_->nodeAt("indication");
    // A node absent from the tree is skipped here, as are the clouds below, so the map still comes
    // up without it.
    if (indication_) indication_->run(Timeline::create("indication.csb"));
    clouds_ = root_->nodeAt("clouds");
    if (clouds_) {
        Timeline* drift = Timeline::create("clouds.csb");
        clouds_->run(drift);
        drift->play("moving", true);
    }
    // The number in the name is the index used everywhere else: "hut_3" is huts_[3] and starts
    // kLevelScenes[3]. A hut not found stays null, and hutAt passes over it.
    for (int i = 0; i < kHuts; ++i) huts_[i] = root_->nodeAt("hut_" + std::to_string(i));
}

void GamePlaySceneSelection::enterContent() {
    // The next button is never on the map's screen.
    nextButton()->setVisible(false);
}

void GamePlaySceneSelection::intro() {
    steps()
        .after(kBeforeHuts)
        .then([this] { rootTimeline_->play("inComing", false); })
        .after(kHutsComing)
        .then([this] {
            // From here on a touch on a hut starts its level; until now it was claimed but did
            // nothing more.
            ready_ = true;
            highlightStoredLevel();
            // The same spot as soundButton in mapValues, written out again, so moving the button
            // means changing both.
            addSoundButton(140.0f, 50.0f, this);
        })
        .run();
}

void GamePlaySceneSelection::highlightStoredLevel() {
    // A stored index outside 0-9 names no animation: then no hut is highlighted.
    rootTimeline_->play("ready_" + std::to_string(settings::cLevel.get()), true);
}

// --- touches --------------------------------------------------------------------------

void GamePlaySceneSelection::touchFeedback(Vec2 at) {
    // Each system is moved before its restart, so the new particles start at the touch and not at
    // the previous one.
    click_->setPosition(at);
    click_->restart();
    trail_->setPosition(at);
    trail_->restart();
}

bool GamePlaySceneSelection::ownTouchBegan(const Touch& touch, Vec2) {
    // The level starts as the finger goes down, without waiting for the release. hutAt gives -1 on
    // empty ground, which must not reach startLevel because the value is used as an array index.
    int hit = hutAt(touch);
    if (hit >= 0 && ready_) startLevel(hit);
    // Claimed, so that the trail follows the finger.
    return true;
}

int GamePlaySceneSelection::hutAt(const Touch& touch) const {
    // Where two huts overlap, the first one wins.
    for (int i = 0; i < kHuts; ++i) {
        Node* hut = huts_[i];
        // A bounding box is in the space of the hut's parent, so the touch is converted into that
        // space. A hut taken out of the tree has no such space and cannot be hit.
        if (hut && hut->parent() && hut->boundingBox().containsPoint(touch.locationIn(*hut->parent()))) return i;
    }
    return -1;
}

void GamePlaySceneSelection::startLevel(int hut) {
    selected_ = hut;
    log::debug("selected  = %d", hut);
    leave();
    // Stored before the level's scene is made, so code run while that scene is built already reads
    // the new index. It also decides the highlight when the player comes back: hut 3 is stored as
    // 3, starts level 4, and the map then plays "ready_3".
    settings::cLevel.set(hut);
    runScene(kLevelScenes[static_cast<size_t>(hut)]());
}

void GamePlaySceneSelection::ownTouchMoved(const Touch&, Vec2 at) { trail_->setPosition(at); }

// The trail stays stopped until touchFeedback restarts it at the next touch.
void GamePlaySceneSelection::ownTouchEnded(const Touch&, Vec2) { trail_->stop(); }
