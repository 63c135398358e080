#pragma once
// Shrinks a screen vertically to make room for the banner ad at the top of the
// display, once the Java host has reported the banner's height.

#include "engine/core/scene.h"

namespace loom {
class Dictionary;
}

class loadBanner : public loom::Layer {
public:
    loadBanner() = default;
    ~loadBanner() override = default;

    void setSceneScale(loom::Node* layer);
    void loadBannerAd(loom::Node* layer);
    void setScale();
    void stretchBack(loom::Node* layer);
    // The host's answer to the banner request; its height travels in "bundleid" and is
    // handled by the bridge, so the selector itself does nothing.
    void returnFromBanner(loom::Node* sender, loom::Object* params);

protected:
    // The parameters of the ad requests: {"bundleid": "loadADMob"} (autoreleased).
    static loom::Dictionary* loadAdMobParams();

private:
    loom::Node* bannerLayer_ = nullptr;  // the layer to scale when the height arrives
};
