/*
 * Builds the splash in a held state, then lets two clocks run: one for the show and one for
 * leaving. init loads the tree, the timeline and the particles, starts the downloads and queues a
 * 5 s wait; onEntryFinished sets the animation going. When the wait ends, loadNextScene adds one
 * more second and switches scene, which gives the 6 s in total. The leaving_ flag is shared by
 * both ways into that exit, so the switch is scheduled once.
 */
#include "shell/Splash.h"

#include "app/Settings.h"
#include "shell/ScreenFactory.h"
#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/net/http_client.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/texture.h"
#include "shell/SplashNext.h"

using namespace loom;

namespace {
constexpr const char* kSplashTree = "splash/splashScreen.csb";
}

Splash* Splash::create() { return createScreen<Splash>(); }

Scene* Splash::createScene() { return createScreenScene<Splash>(); }

void Splash::resetPromotionSettings() {
    for (auto key : {settings::rulesMetaResponce, settings::rulesExitMetaResponce, settings::exitImagePath,
                     settings::adImagePath, settings::newImagePath}) {
        // Stores the four-letter text NULL, not an empty string, so code testing for the reset
        // state has to compare with that text.
        key.set("NULL");
    }
    settings::laodingImages.set(true);
    settings::downloadAdImageComplete.set(false);
    settings::downloadExitImageComplete.set(false);
    settings::downloadThumbImageComplete.set(false);
}

bool Splash::init() {
    TextureCache::instance().removeAll();
    resetPromotionSettings();

    podium_ = ParticleSystem::create("particles/onPodium.plist");
    podium_->setPosition(320, 430);
    addChild(podium_, 6);
    // Held back here so that the particles start with the jingle, one second after entry finishes.
    podium_->stop();

    splashTree_ = NodeTree::load(kSplashTree);
    splashTimeline_ = Timeline::create(kSplashTree);
    // Shows the first frame until onEntryFinished plays the named animation.
    splashTimeline_->gotoFrameAndPause(0);
    splashTree_->setAnchor({0.5f, 0.5f});
    splashTree_->setPosition(320, 480);
    addChild(splashTree_, 0);
    splashTree_->run(splashTimeline_);

    startPromotionDownloads();
    splashTree_->run(new Sequence({new Delay(5.0), new Call([this] {
                                             // If the exit is already under way, the HTTP client
                                             // is left alone as well.
                                             if (leaving_) return;
                                             // Abandon whatever the promotion server has not answered.
                                             HttpClient::instance().shutdown();
                                             loadNextScene();
                                         })}));
    return true;
}

void Splash::onEntryFinished() {
    loadAd::onEntryFinished();
    splashTimeline_->play("timeLineSN", false);
    run(new Sequence({new Delay(1.0), new Call([this] {
                                podium_->restart();
                                playEffect("allPubSounds/Lumen_Kite.mp3", false);
                            }),
                            new Delay(1.66)}));
}

void Splash::loadNextScene() {
    if (leaving_) return;
    log::debug("load next scene crash");
    // Set before the wait and not after it, so a second call during that second cannot queue
    // another switch.
    leaving_ = true;
    run(new Sequence({new Delay(1.0), new Call([this] {
                                EventDispatcher::instance().removeAllListeners();
                                // A null scene means no switch takes place.
                                if (Scene* next = sceneAfterSplash()) runScene(next);
                            })}));
}
