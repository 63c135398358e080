#pragma once
// The maker's animated splash with its jingle. While it plays, the promotion settings
// are reset and the promotion downloads start; about 6 s after entry the main menu
// follows.

#include "promo/loadAd.h"

namespace loom {
class ParticleSystem;
class Timeline;
}  // namespace loom

class Splash : public loadAd {
public:
    static Splash* create();
    static loom::Scene* createScene();

    bool init();
    // What every launch's splash writes before the promotion downloads start.
    static void resetPromotionSettings();
    void onEntryFinished() override;
    // Schedules the move to the main menu; a second call does nothing.
    void loadNextScene();

private:
    loom::Node* splashTree_ = nullptr;
    loom::Timeline* splashTimeline_ = nullptr;
    loom::ParticleSystem* podium_ = nullptr;
    bool leaving_ = false;
};
