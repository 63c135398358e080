#pragma once
// The base of every screen: requests an interstitial each time a screen is built and
// covers it with a loading overlay while the ad loads.

#include "engine/core/geometry.h"
#include "shell/Animations.h"
#include "shell/Music.h"

namespace loom {
class Menu;
class ProgressBar;
class Sprite;
}  // namespace loom

class loadAd : public Animations, public Music {
public:
    loadAd() = default;
    ~loadAd() override = default;

    void loadInterAd(loom::Node* layer, loom::Menu* menu);
    void returnFromAD(loom::Node* sender, loom::Object* params);
    void onCloseReturn(loom::Node* sender, loom::Object* params);

    // The overlay while it is up (tests look at it).
    loom::Sprite* loadingOverlay() const { return overlay_; }

private:
    void loadRequest();
    void overlayDone();
    void removeOverlay();

    loom::Node* adLayer_ = nullptr;
    loom::Menu* adMenu_ = nullptr;
    loom::Sprite* overlay_ = nullptr;
    loom::Sprite* strip_ = nullptr;
    loom::ProgressBar* bar_ = nullptr;
    loom::Vec2 barPos_;
};
