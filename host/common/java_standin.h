#pragma once
// Plays the Java host's part of the message bridge where there is no Java VM (the
// window and the headless runner): logs every message, answers the banner request
// with a banner height and the interstitial load with its close, each after a delay
// on the virtual clock, and keeps what a player would see (banner shown, interstitial
// up) for the window to draw.

#include <string>
#include <vector>

namespace loom::host {

class JavaStandIn {
public:
    // `delay`: seconds before each answer; `bannerPixels`: the banner height reported.
    JavaStandIn(double delay, int bannerPixels);
    ~JavaStandIn();
    JavaStandIn(const JavaStandIn&) = delete;
    JavaStandIn& operator=(const JavaStandIn&) = delete;

    bool bannerVisible() const { return bannerShown_ && bannerLoaded_; }
    int bannerPixels() const { return bannerPixels_; }
    bool interstitialUp() const { return interstitialUp_; }
    // Links the game handed to the platform, in order.
    const std::vector<std::string>& openedLinks() const { return links_; }

    // The platform opens a link in another application (the store, the privacy page).
    void openLink(const std::string& url);

private:
    void receive(const std::string& message);
    void answerLater(const std::string& method, const std::string& paramsJson);
    void tick();

    struct Pending {
        double due;
        std::string method;
        std::string params;
    };
    double delay_;
    int bannerPixels_;
    bool bannerLoaded_ = false;
    bool bannerShown_ = true;
    bool interstitialUp_ = false;
    std::vector<Pending> pending_;
    std::vector<std::string> links_;
    int hook_ = 0;
};

}  // namespace loom::host
