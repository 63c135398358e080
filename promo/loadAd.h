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
    // A screen destroyed under its loading overlay (left early, a slow host) gives the
    // loading flag back, unless the next screen's overlay is up by then.
    ~loadAd() override;

    void loadInterAd(loom::Node* layer, loom::Menu* menu);
    void returnFromAD(loom::Node* sender, loom::Object* params);
    void onCloseReturn(loom::Node* sender, loom::Object* params);

    // The overlay while it is up (tests look at it).
    loom::Sprite* loadingOverlay() const { return overlay_.get(); }

private:
    void addLoadingBar(loom::Sprite* overlay);
    void runSequence(loom::Node* layer);
    void loadRequest();
    void overlayDone();
    void removeOverlay();

    loom::Node* adLayer_ = nullptr;
    // The screen may take the overlay or the menu away itself: they are watched, not held.
    loom::Weak<loom::Menu> adMenu_;
    loom::Weak<loom::Sprite> overlay_;
    loom::Weak<loom::Sprite> strip_;
    loom::Weak<loom::ProgressBar> bar_;
    loom::Vec2 barPos_;
    bool overlayUp_ = false;  // counted among the overlays up, until it leaves
};
