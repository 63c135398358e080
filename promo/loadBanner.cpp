/*
 * Requests a banner from the host and squeezes a layer vertically to make room for it. While
 * settings::scaleY is false, the layer is remembered and a request goes out. Once it is true, the
 * scale comes from settings::adData and the scene height.
 */
#include "promo/loadBanner.h"

#include "app/Settings.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/values.h"
#include "promo/NDKHelper.h"

using namespace loom;

Dictionary* loadBanner::loadAdMobParams() {
    Dictionary* params = Dictionary::create();
    params->set("bundleid", String::create("loadADMob"));
    return params;
}

void loadBanner::setSceneScale(Node* layer) {
    if (!settings::scaleY.get()) {
        if (settings::bannerAllowed.get()) {
            bannerLayer_ = layer;
            setScale();
        }
        return;
    }
    SendMessageWithParams("showAd", nullptr);
    int height = sceneHeightPixels();
    int banner = settings::adData.get();
    log::debug("ad size form java %f", static_cast<double>(banner));
    log::debug("device scene height %d", height);
    // A banner of no height, a negative one or one half as tall as the scene would leave
    // too little to see: the scene keeps its full height then.
    if (!bannerHeightUsable(banner, height)) {
        log::debug("scale of scene %f", 1.0);
        return;
    }
    // A banner of 120 pixels in a scene of 960 gives 1 - 120 / 960 = 0.875. Without the casts the
    // integer division would give 0.
    float scale = 1.0f - static_cast<float>(banner) / static_cast<float>(height);
    log::debug("scale of scene %f", static_cast<double>(scale));
    if (!layer) return;
    layer->setAnchor({0.0f, 0.0f});
    layer->setScaleY(scale);
}

void loadBanner::setScale() {
    SendMessageWithParams("loadAdMobBanner", loadAdMobParams());
    // Clearing the group first keeps repeated requests from piling up registrations. Callers set
    // bannerLayer_ beforehand, as it is registered as the target.
    NDKHelper::RemoveSelectorsInGroup("bannerSel");
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", ndk_selector(loadBanner::returnFromBanner), bannerLayer_);
}

void loadBanner::loadBannerAd(Node* layer) {
    // Unlike setSceneScale, this path requests without consulting bannerAllowed.
    if (!settings::scaleY.get()) {
        bannerLayer_ = layer;
        setScale();
    } else {
        setSceneScale(layer);
    }
}

void loadBanner::stretchBack(Node* layer) {
    if (layer) layer->setScaleY(1.0f);
}

void loadBanner::returnFromBanner(Node*, Object*) {}
