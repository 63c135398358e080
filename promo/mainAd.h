#pragma once
// The main menu's promotion panel: the promoted app and our new apps (when the server
// switches them on and their images are downloaded), the privacy button with its
// policy box, and the menu's own exit dialog. It holds the scene-touch gate closed for
// the menu's first 4 s.

#include <string>

#include "engine/net/http_client.h"
#include "promo/PromoConfig.h"
#include "promo/exitMenu.h"

class mainAd : public exitMenu {
public:
    static mainAd* createmainAd(loom::Menu* menu, loom::Node* layer);
    ~mainAd() override;

    bool isPanelBusy() const { return panelBusy_; }
    bool policyShowing() const { return policyOpen_; }
    bool promotionShowing() const { return adShown_; }
    loom::Node* panelNode() const { return panel_; }
    loom::Timeline* panelTimeline() const { return panelTimeline_.get(); }

protected:
    bool touchBegan(const loom::Touch& touch) override;
    void backPressed() override;
    // The main menu shows no banner: closing the dialog keeps it hidden.
    void afterClose() override;
    bool gateMayOpen() const override;
    bool holdsGate() const override;

private:
    mainAd() = default;
    bool init(loom::Menu* menu, loom::Node* layer);
    void loadPanel();
    void startConfigArrived(const loom::HttpResponse& response);
    void showPromotion(const promo::StartConfig& config);
    void showNewApps();

    bool policyTouch(loom::Vec2 world);
    bool promotionTouch(loom::Vec2 world);
    bool panelTouch(loom::Vec2 world);
    void openPolicy();
    void closePolicy();
    void closePromotion();
    void openPromotedApp();

    loom::Node* panel_ = nullptr;
    loom::Ref<loom::Timeline> panelTimeline_;
    loom::Sprite* ad_ = nullptr;
    loom::Node* adCross_ = nullptr;
    loom::Node* newImg_ = nullptr;
    loom::Sprite* newAppImages_ = nullptr;
    loom::Node* privacyBtn_ = nullptr;
    loom::Node* modal_ = nullptr;
    loom::Node* modalCross_ = nullptr;
    loom::Node* link_ = nullptr;
    loom::Node* btnOk_ = nullptr;

    bool panelBusy_ = true;
    bool policyOpen_ = false;
    bool adShown_ = false;
    std::string promotedId_;
    int startRequest_ = 0;
};
