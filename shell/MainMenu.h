#pragma once
// The title screen: background music, the title, the play and more-games buttons, the
// dressmaker hanging new dresses and her model now and then changing into one. Every
// visit points the level map at level 1 again. Hosts the cross-promotion panel.

#include <utility>
#include <vector>

#include "engine/input/event_listener.h"
#include "promo/loadAd.h"

namespace loom {
class ParticleSystem;
class Sprite;
class Timeline;
}  // namespace loom

class MainMenu : public loadAd {
public:
    static MainMenu* create();
    static loom::Scene* createScene();

    bool init();
    void onEnter() override;
    void onEntryFinished() override;

    bool onTouchBegan(const loom::Touch& touch);

    // The store's page of the maker's other apps, opened by the more-games button.
    static constexpr const char* kMoreGamesLink = "market://search?q=pub:Lumen+Kite";

    bool titleReady() const { return titleReady_; }

private:
    void registerListeners();
    void loadMenuTree();
    void loadCharacters();
    void addBlackBand();
    void startIdleLoop();
    void idleStep();
    void modelChangesInto(int dress);
    void onMoreGames();
    void onPlay();
    void onTitle();

    // A node of the menu tree and its own timeline, run on it at entry.
    struct Animated {
        loom::Node* node = nullptr;
        loom::Timeline* timeline = nullptr;
    };
    Animated lookUpAnimated(const char* name, const char* file);

    loom::Ref<loom::Node> root_;
    // Made at initialisation, run at entry: kept alive until then.
    std::vector<std::pair<loom::Node*, loom::Ref<loom::Timeline>>> timelines_;
    loom::Timeline* rootTimeline_ = nullptr;
    Animated play_;
    Animated more_;
    Animated title_;
    loom::ParticleSystem* playBurst_ = nullptr;
    loom::ParticleSystem* dressBurst_ = nullptr;
    loom::Node* designer_ = nullptr;
    loom::Timeline* designerAct_ = nullptr;
    loom::Node* model_ = nullptr;
    loom::Timeline* modelAct_ = nullptr;
    loom::Sprite* hangerDress_ = nullptr;
    loom::Node* modelDress_ = nullptr;
    loom::Node* modelDressD_ = nullptr;
    loom::Sprite* modelUpper_ = nullptr;
    loom::Sprite* modelLower_ = nullptr;

    bool promotionShowing_ = false;
    bool titleReady_ = false;
    loom::Ref<loom::TouchListener> touchListener_;
};
