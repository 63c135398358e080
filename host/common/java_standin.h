#pragma once
// Plays the Java host's part of the message bridge where there is no Java VM (the
// window and the headless runner): logs every message, answers the banner request
// with a banner height and the interstitial load with its close, each after a delay
// on the virtual clock, and keeps what a player would see (banner shown, interstitial
// up) for the window to draw.

#include <functional>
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
    // The banner height the next banner request is answered with (the window sets it
    // from its picture's size: 80 design points, scaled).
    void setBannerPixels(int pixels) { bannerPixels_ = pixels; }
    bool interstitialUp() const { return interstitialUp_; }
    // Links the game handed to the platform, in order.
    const std::vector<std::string>& openedLinks() const { return links_; }

    // The platform opens a link in another application (the store, the privacy page).
    void openLink(const std::string& url);
    // Told of every link opened (the window shows a note and hands web links on).
    void setLinkListener(std::function<void(const std::string&)> listener) { linkListener_ = std::move(listener); }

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
    std::function<void(const std::string&)> linkListener_;
    int hook_ = 0;
};

}  // namespace loom::host
