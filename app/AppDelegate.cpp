#include "app/AppDelegate.h"

#include <memory>

#include "app/Settings.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/files/file_system.h"
#include "shell/Policy.h"

using namespace loom;

namespace ndkbridge {
void installNativeEntry();
}

void AppDelegate::requestContext(ContextAttributes& attributes) {
    attributes = {8, 8, 8, 8, 24, 8};
}

bool AppDelegate::launch() {
    if (!currentView()) setCurrentView(std::make_unique<View>("thisGame"));
    View* view = currentView();
    view->setShowStats(false);
    Director::instance().setFrameInterval(1.0 / 30.0);
    view->setDesignResolution(kDesignWidth, kDesignHeight, FitPolicy::ExactFit);
    for (const char* path : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) {
        FileSystem::instance().addSearchPath(path);
    }
    ndkbridge::installNativeEntry();

    // Policy's construction writes the launch values of the settings.
    Scene* first = Policy::createScene();
    settings::isAdLoaded.set(false);
    // No screen is loading an interstitial yet, whatever the last run was doing when it ended.
    settings::isOnLoading.set(false);
    Director::instance().runFirstScene(first);
    return true;
}

void AppDelegate::enteredBackground() { Director::instance().pause(); }

void AppDelegate::enteringForeground() { Director::instance().resume(); }

// The hosts create the game through this.
std::unique_ptr<loom::Application> createGameApplication() { return std::make_unique<AppDelegate>(); }
