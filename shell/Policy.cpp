/*
 * Puts a fixed set of settings back to their launch values while the layer is built, then leaves
 * once the scene has been entered. Whatever those settings held before is overwritten each time
 * init runs, so a value meant to survive a launch must not be set here.
 */
#include "shell/Policy.h"

#include "app/GameConfig.h"
#include "app/SceneRegistry.h"
#include "app/Settings.h"
#include "shell/ScreenFactory.h"
#include "engine/actions/action.h"
#include "engine/render/texture.h"
#include "shell/Splash.h"

using namespace loom;

Policy* Policy::create() { return createScreen<Policy>(); }

Scene* Policy::createScene() { return createScreenScene<Policy>(); }

bool Policy::init() {
    TextureCache::instance().removeAll();
    settings::scaleY.set(false);
    settings::adData.set(0);
    settings::soundState.set(true);
    settings::effectState.set(true);
    settings::firstStart.set(true);
    settings::touchState.set(true);
    settings::bannerAllowed.set(false);
    settings::useCase.set(2);
    settings::load.set(5);
    settings::show.set(1);
    return true;
}

void Policy::onEntryFinished() {
    loadAd::onEntryFinished();
    run(new Sequence({new Delay(0.4), new Call([this] {
                                const std::string& start = GameConfig::instance().startScene;
                                // A configured start scene takes the place of the splash. An empty
                                // name, or one for which scenes::create gives null, falls back to
                                // the splash.
                                Scene* next = start.empty() ? nullptr : scenes::create(start);
                                runScene(next ? next : Splash::createScene());
                            })}));
}
