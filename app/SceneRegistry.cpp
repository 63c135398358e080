/*
 * Turns a scene's class name into a new scene through one table that pairs each name with a static
 * createScene function. Creating, checking and listing all read that table, so an entry added
 * there is at once known to all three. Matching is exact and case-sensitive, by a linear scan. The
 * host's settings check uses the lookup to refuse an unknown start scene before it stores
 * anything.
 */
#include "app/SceneRegistry.h"

#include <utility>

#include "flow/GamePlaySceneSelection.h"
#include "flow/GamePlaySceneSnapShot.h"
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
#include "shell/Policy.h"
#include "shell/Splash.h"

namespace scenes {

namespace {

using Factory = loom::Scene* (*)();

// Built on the first call and then kept, so the returned reference stays valid. It holds function
// pointers, so filling it creates no scene.
const std::vector<std::pair<std::string, Factory>>& table() {
    static const std::vector<std::pair<std::string, Factory>> entries = {
        {"Policy", &Policy::createScene},
        {"Splash", &Splash::createScene},
        {"MainMenu", &MainMenu::createScene},
        {"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
        {"GamePlaySceneWakeUp", &GamePlaySceneWakeUp::createScene},
        {"GamePlaySceneCleaning", &GamePlaySceneCleaning::createScene},
        {"GamePlaySceneStitching", &GamePlaySceneStitching::createScene},
        {"GamePlaySceneStitchingB", &GamePlaySceneStitchingB::createScene},
        {"GamePlaySceneJeweleryMaking", &GamePlaySceneJeweleryMaking::createScene},
        {"GamePlaySceneSpa", &GamePlaySceneSpa::createScene},
        {"GamePlaySceneHairStyle", &GamePlaySceneHairStyle::createScene},
        {"GamePlaySceneMakeUp", &GamePlaySceneMakeUp::createScene},
        {"GamePlaySceneDressUp", &GamePlaySceneDressUp::createScene},
        {"GamePlaySceneStage", &GamePlaySceneStage::createScene},
        {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
    };
    return entries;
}

}  // namespace

// An empty name matches no entry and gives null too.
loom::Scene* create(const std::string& className) {
    for (const auto& [name, factory] : table()) {
        if (name == className) return factory();
    }
    return nullptr;
}

// Calls no factory, so a name can be checked without building its scene.
bool known(const std::string& className) {
    for (const auto& entry : table()) {
        if (entry.first == className) return true;
    }
    return false;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& entry : table()) out.push_back(entry.first);
    return out;
}

}  // namespace scenes
