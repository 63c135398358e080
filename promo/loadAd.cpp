#include "promo/loadAd.h"

#include <algorithm>

#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/core/values.h"
#include "engine/render/sprite.h"
#include "engine/ui/menu.h"
#include "engine/ui/progress_bar.h"
#include "promo/NDKHelper.h"

using namespace loom;

namespace {

Dictionary* loadAdMobParams() {
    Dictionary* params = Dictionary::create();
    params->set("bundleid", String::create("loadADMob"));
    return params;
}

// The server may send any "load" and "show": keep the overlay's life within reason.
double boundedSeconds(int value, int most) { return static_cast<double>(std::clamp(value, 0, most)); }

}  // namespace

void loadAd::loadInterAd(Node* layer, Menu* menu) {
    adLayer_ = layer;
    adMenu_ = menu;
    if (!layer) return;
    overlay_ = Sprite::create("Adloading/bg.png");
    overlay_->setAnchorPoint({0.0f, 0.0f});
    overlay_->setPosition(0.0f, 0.0f);
    layer->addChild(overlay_, 9);
    if (adMenu_) adMenu_->setEnabled(false);

    barPos_ = {kDesignWidth * 0.5f, kDesignHeight * 0.5f - kDesignHeight * 34.0f / 100.0f};
    settings::isOnLoading.set(true);
    SendMessageWithParams("hideAd", nullptr);
    layer->setScaleY(1.0f);

    strip_ = Sprite::create("Adloading/strip.png");
    strip_->setPosition(barPos_);
    overlay_->addChild(strip_, 3);
    bar_ = ProgressBar::create("Adloading/bar.png");
    bar_->setMidpoint({0.0f, 0.5f});
    bar_->setChangeRate({1.0f, 0.0f});
    bar_->setPercentage(0.0f);
    bar_->setPosition(barPos_);
    overlay_->addChild(bar_, 2);

    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", ndk_selector(loadAd::returnFromAD), layer);
    SendMessageWithParams("requestAdMobInterstitial", loadAdMobParams());

    int useCase = settings::useCase.get();
    double loadSeconds = boundedSeconds(settings::load.get(), 30);
    double showSeconds = boundedSeconds(settings::show.get(), 30);
    if (useCase == 3) {
        layer->runAction(new Sequence({new Delay(0.2), new Call([this] { loadRequest(); }), new Delay(0.2),
                                       new Call([this] { overlayDone(); }), new Call([this] { removeOverlay(); })}));
        return;
    }
    // 1 and 2 share a timing; any other value takes it too, so the overlay always leaves.
    if (useCase != 1 && useCase != 2) log::info("useCase %d is unknown; using the timing of 2", useCase);
    bar_->runAction(new Sequence({new Delay(1.0), new ProgressTo(loadSeconds, 100.0f),
                                  new Call([this] { overlayDone(); }), new Delay(0.2),
                                  new Call([this] { removeOverlay(); })}));
    layer->runAction(new Sequence({new Delay(showSeconds + 1.0), new Call([this] { loadRequest(); })}));
}

void loadAd::loadRequest() {
    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", ndk_selector(loadAd::onCloseReturn), adLayer_);
    SendMessageWithParams("loadAdMobInterstitial", loadAdMobParams());
}

void loadAd::overlayDone() {
    settings::isOnLoading.set(false);
    SendMessageWithParams("showAd", nullptr);
    setSceneScale(adLayer_);
}

void loadAd::removeOverlay() {
    // Clear the pointers with the overlay: a late "onCloseReturn" finds nothing to remove.
    Sprite* overlay = overlay_;
    overlay_ = nullptr;
    strip_ = nullptr;
    bar_ = nullptr;
    if (overlay) overlay->removeFromParent(true);
    if (adMenu_) adMenu_->setEnabled(true);
}

void loadAd::returnFromAD(Node*, Object*) { log::debug("i am called returnFromAD"); }

void loadAd::onCloseReturn(Node*, Object*) {
    if (bar_) bar_->stopAllActions();
    setSceneScale(adLayer_);
    settings::isOnLoading.set(false);
    removeOverlay();
}
