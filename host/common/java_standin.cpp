/*
 * Plays the Java side for the game: it receives the bridge's outgoing JSON messages, tracks which
 * ads are up and answers the load requests. Answers wait in pending_ until their delay has passed,
 * when an input-phase hook returns them through the same bridge. The destructor removes both hook
 * and transport, since each holds this.
 */
#include "host/common/java_standin.h"

#include <jansson.h>

#include "engine/bridge/host_bridge.h"
#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace loom::host {

JavaStandIn::JavaStandIn(double delay, int bannerPixels) : delay_(delay), bannerPixels_(bannerPixels) {
    HostBridge::instance().setTransport([this](const std::string& m) { receive(m); });
    hook_ = Director::instance().addHook(FramePhase::Input, [this] { tick(); });
}

JavaStandIn::~JavaStandIn() {
    Director::instance().removeHook(hook_);
    HostBridge::instance().setTransport(nullptr);
}

void JavaStandIn::openLink(const std::string& url) {
    log::info("open link: %s", url.c_str());
    Trace::event("open-url").str("url", url).emit();
    links_.push_back(url);
    if (linkListener_) linkListener_(url);
}

void JavaStandIn::receive(const std::string& message) {
    log::info("to Java: %s", message.c_str());
    json_error_t err;
    json_t* root = json_loads(message.c_str(), 0, &err);
    // Stays empty for text that is not a JSON object or has no string under that key; such a
    // message is only logged.
    std::string name;
    if (root && json_is_object(root)) {
        if (json_t* n = json_object_get(root, "calling_method_name"); json_is_string(n)) name = json_string_value(n);
    }
    // The name was copied above because its text belongs to root; jansson accepts null here.
    json_decref(root);
    if (name == "loadAdMobBanner") {
        answerLater("returnFromBanner", "{\"bundleid\":\"" + std::to_string(bannerPixels_) + "\"}");
        bannerLoaded_ = true;
    } else if (name == "loadAdMobInterstitial") {
        interstitialUp_ = true;
        answerLater("onCloseReturn", "");
    } else if (name == "showAd") {
        bannerShown_ = true;
    } else if (name == "hideAd") {
        bannerShown_ = false;
    }
}

void JavaStandIn::answerLater(const std::string& method, const std::string& paramsJson) {
    pending_.push_back({Clock::now() + delay_, method, paramsJson});
}

void JavaStandIn::tick() {
    // Answers fall due in the order they were asked; an answer may ask for more.
    for (size_t i = 0; i < pending_.size();) {
        if (pending_[i].due > Clock::now() + 1e-6) {
            ++i;
            continue;
        }
        // Copied and erased before delivery, because the receiver may add to pending_ and move its
        // storage. i stays put, as the next entry has slid into its place.
        Pending p = pending_[i];
        pending_.erase(pending_.begin() + static_cast<long>(i));
        // Cleared first, so the ad already counts as closed when the game gets the answer.
        if (p.method == "onCloseReturn") interstitialUp_ = false;
        HostBridge::instance().receiveFromHost(p.method, p.params);
    }
}

}  // namespace loom::host
