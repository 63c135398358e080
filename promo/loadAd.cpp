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

// The server may send any "load" and "show": keep the overlay's life within reason.
double boundedSeconds(int value, int most) { return static_cast<double>(std::clamp(value, 0, most)); }

// Loading overlays up across the screens alive: during a fade the incoming screen's is
// up while the outgoing one is destroyed.
int& overlaysUp() {
    static int count = 0;
    return count;
}

}  // namespace

loadAd::~loadAd() {
    if (!overlayUp_) return;
    overlayUp_ = false;
    if (--overlaysUp() == 0) settings::isOnLoading.set(false);
}

void loadAd::loadInterAd(Node* layer, Menu* menu) {
    adLayer_ = layer;
    adMenu_ = menu;
    if (!layer) return;
    Sprite* overlay = Sprite::create("Adloading/bg.png");
    overlay->setAnchor({0.0f, 0.0f});
    overlay->setPosition(0.0f, 0.0f);
    layer->addChild(overlay, 9);
    overlay_ = overlay;
    if (!overlayUp_) ++overlaysUp();
    overlayUp_ = true;
    if (menu) menu->setEnabled(false);

    barPos_ = {kDesignWidth * 0.5f, kDesignHeight * 0.5f - kDesignHeight * 34.0f / 100.0f};
    settings::isOnLoading.set(true);
    SendMessageWithParams("hideAd", nullptr);
    layer->setScaleY(1.0f);
    addLoadingBar(overlay);

    NDKHelper::RemoveSelectorsInGroup("AdSelectors");
    NDKHelper::AddSelector("AdSelectors", "returnFromAD", ndk_selector(loadAd::returnFromAD), layer);
    SendMessageWithParams("requestAdMobInterstitial", loadAdMobParams());
    runSequence(layer);
}

void loadAd::addLoadingBar(Sprite* overlay) {
    Sprite* strip = Sprite::create("Adloading/strip.png");
    strip->setPosition(barPos_);
    overlay->addChild(strip, 3);
    strip_ = strip;
    ProgressBar* bar = ProgressBar::create("Adloading/bar.png");
    bar->setMidpoint({0.0f, 0.5f});
    bar->setChangeRate({1.0f, 0.0f});
    bar->setPercentage(0.0f);
    bar->setPosition(barPos_);
    overlay->addChild(bar, 2);
    bar_ = bar;
}

void loadAd::runSequence(Node* layer) {
    int useCase = settings::useCase.get();
    double loadSeconds = boundedSeconds(settings::load.get(), 30);
    double showSeconds = boundedSeconds(settings::show.get(), 30);
    // The steps run on the layer and the bar, which need not be this object: each step
    // finds out first whether this screen is still there.
    Weak<loadAd> self(this);
    auto step = [self](void (loadAd::*what)()) {
        return new Call([self, what] {
            if (loadAd* alive = self.get()) (alive->*what)();
        });
    };
    if (useCase == 3) {
        layer->run(new Sequence({new Delay(0.2), step(&loadAd::loadRequest), new Delay(0.2),
                                       step(&loadAd::overlayDone), step(&loadAd::removeOverlay)}));
        return;
    }
    // 1 and 2 share a timing; any other value takes it too, so the overlay always leaves.
    if (useCase != 1 && useCase != 2) log::info("useCase %d is unknown; using the timing of 2", useCase);
    bar_.get()->run(new Sequence({new Delay(1.0), new FillTo(loadSeconds, 100.0f),
                                        step(&loadAd::overlayDone), new Delay(0.2), step(&loadAd::removeOverlay)}));
    layer->run(new Sequence({new Delay(showSeconds + 1.0), step(&loadAd::loadRequest)}));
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
    Sprite* overlay = overlay_.get();
    overlay_.reset();
    strip_.reset();
    bar_.reset();
    if (overlayUp_) --overlaysUp();
    overlayUp_ = false;
    if (overlay) overlay->removeFromParent(true);
    if (Menu* menu = adMenu_.get()) menu->setEnabled(true);
}

void loadAd::returnFromAD(Node*, Object*) { log::debug("i am called returnFromAD"); }

void loadAd::onCloseReturn(Node*, Object*) {
    if (ProgressBar* bar = bar_.get()) bar->stopActions();
    setSceneScale(adLayer_);
    settings::isOnLoading.set(false);
    removeOverlay();
}
