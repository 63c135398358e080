/*
 * Adds a panel with a promoted app, a new-apps picture and a privacy box to a screen, on top of
 * the exit dialog it inherits. init loads the panel, then requests the start configuration, whose
 * reply fills in the pictures. Touches go to the topmost thing showing: exit dialog, privacy box,
 * promotion, then the panel's own buttons. The flags open_, policyOpen_, adShown_ and panelBusy_
 * decide that order, and all but adShown_ also decide when the scene-touch gate may open.
 */
#include "promo/mainAd.h"

#include <algorithm>

#include "app/GameConfig.h"
#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/input/event_listener.h"
#include "engine/net/web_address.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "promo/NDKHelper.h"
#include "promo/Promotion.h"

using namespace loom;

namespace {

constexpr const char* kPanel = "mainAdPort.csb";
constexpr double kPanelGateSeconds = 4.0;
constexpr double kReopenGateSeconds = 0.5;
constexpr double kOutGoingSeconds = 0.4;
// The promoted app's picture is fitted into the panel's frame.
constexpr float kAdWidth = 520.0f;
constexpr float kAdHeight = 640.0f;

void raise(Node* node, float globalZ) {
    node->setGlobalZOrder(globalZ);
    for (Node* child : node->children()) raise(child, globalZ);
}

bool hit(Node* button, Vec2 pointInParent) {
    return button && button->isVisible() && button->boundingBox().containsPoint(pointInParent);
}

Vec2 inParentOf(Node* node, Vec2 world) {
    Node* parent = node ? node->parent() : nullptr;
    return parent ? parent->toNodeSpace(world) : world;
}

}  // namespace

mainAd* mainAd::createmainAd(Menu* menu, Node* layer) {
    auto* panel = new mainAd();
    if (!panel->init(menu, layer)) {
        panel->release();
        return nullptr;
    }
    return autoreleased(panel);
}

mainAd::~mainAd() {
    if (startRequest_) HttpClient::instance().cancel(startRequest_);
}

// Replaces exitMenu::init without calling it, so startHold_ stays false and panelBusy_ does its
// work, for 4 s instead of 3. The panel is loaded before the request because a reply can come
// inside requestConfig itself.
bool mainAd::init(Menu* menu, Node* layer) {
    adopt(menu, layer);
    installTouchListener();
    settings::isAdShowing.set(false);
    loadPanel();

    panelBusy_ = true;
    disableSceneTouch();
    run(new Sequence({new Delay(kPanelGateSeconds), new Call([this] {
                                panelBusy_ = false;
                                if (gateMayOpen()) enableSceneTouch();
                            })}));

    // A stored "NULL" means the last configuration could not be parsed or none is held; no request
    // is sent then.
    if (settings::rulesMetaResponce.get() != "NULL") {
        Weak<mainAd> self(this);
        int id = Promotion::requestConfig(promo::kStartConfigPath, [self](const HttpResponse& r) {
            if (mainAd* panel = self.get()) panel->startConfigArrived(r);
        });
        // An id of 0 means the reply has already been handled, so there is nothing for the
        // destructor to cancel.
        if (id != 0) startRequest_ = id;
    }
    startLayout();
    return true;
}

void mainAd::loadPanel() {
    panel_ = NodeTree::load(kPanel);
    panelTimeline_ = Timeline::create(kPanel);
    panel_->setPosition(320.0f, 480.0f);
    panel_->setAnchor({0.5f, 0.5f});
    raise(panel_, 20.0f);
    addChild(panel_, 0);
    panel_->run(panelTimeline_.get());
    panelTimeline_->gotoFrameAndPause(0);

    ad_ = dynamic_cast<Sprite*>(panel_->nodeAt("ad"));
    adCross_ = panel_->nodeAt("ad/cross");
    newImg_ = panel_->nodeAt("newImg");
    newAppImages_ = dynamic_cast<Sprite*>(panel_->nodeAt("newImg/newAppImages"));
    privacyBtn_ = panel_->nodeAt("privacyBtn");
    modal_ = panel_->nodeAt("modal");
    modalCross_ = panel_->nodeAt("modal/cross");
    link_ = panel_->nodeAt("modal/link");
    btnOk_ = panel_->nodeAt("modal/btnOk");
    if (link_) link_->setPositionX(link_->position().x + 6.0f);

    for (auto [node, ready] : {std::pair<Node*, bool>{ad_, settings::downloadAdImageComplete.get()},
                               std::pair<Node*, bool>{newImg_, settings::downloadThumbImageComplete.get()}}) {
        // A picture not yet downloaded starts hidden and at zero opacity, so that a later FadeIn
        // begins from nothing.
        if (!node || ready) continue;
        node->setVisible(false);
        node->setOpacity(0);
    }
}

void mainAd::startConfigArrived(const HttpResponse& response) {
    startRequest_ = 0;
    // A failed request leaves the stored configuration as it was; only a reply that arrives but
    // does not parse overwrites it with "NULL".
    if (!response.ok || response.status != 200) return;
    auto config = promo::parseStartConfig(response.body);
    if (!config) {
        settings::rulesMetaResponce.set("NULL");
        return;
    }
    settings::rulesMetaResponce.set(response.body);
    showPromotion(*config);
}

void mainAd::showPromotion(const promo::StartConfig& config) {
    promotedId_ = config.promotedId;
    // Handled before the checks below, so the new-apps picture does not depend on promotionOn.
    if (config.newAppsOn) showNewApps();
    if (!config.promotionOn || !ad_ || adShown_) return;
    Texture* image = Promotion::downloadedImage(settings::adImagePath.get());
    if (!image) return;
    ad_->setTexture(image);
    // Shrinks to fit but never enlarges: a 1040 x 640 image gives min(1, 0.5, 1) = 0.5. The cross
    // is a child of the picture, so its position is in unscaled image units, here (1000, 600).
    float fit = std::min({1.0f, kAdWidth / image->size().width, kAdHeight / image->size().height});
    ad_->setScale(fit);
    if (adCross_) adCross_->setPosition(image->size().width - 40.0f, image->size().height - 40.0f);
    ad_->setVisible(true);
    ad_->stopActions();
    ad_->run(new FadeIn(0.3));
    adShown_ = true;
    settings::isAdShowing.set(true);
}

void mainAd::showNewApps() {
    Texture* image = Promotion::downloadedImage(settings::newImagePath.get());
    if (!image || !newImg_ || !newAppImages_) return;
    // The frame is measured before the texture is swapped, so the size is the layout's own. With
    // no cap at 1, small images grow: 100 x 100 in a 300 x 200 frame gets min(3, 2) = 2.
    Size frame = newAppImages_->contentSize();
    newAppImages_->setTexture(image);
    newAppImages_->setScale(std::min(frame.width / image->size().width, frame.height / image->size().height));
    newImg_->setVisible(true);
    newImg_->run(new FadeIn(0.3));
}

bool mainAd::touchBegan(const Touch& touch) {
    if (open_) {
        // A busy dialog ignores the touch but still claims it, so nothing beneath reacts.
        if (!busy_) dialogTouch(touch);
        return true;
    }
    if (panelBusy_) return false;
    // An open box or promotion covers the menu: every touch is the panel's.
    if (policyOpen_ || adShown_) {
        if (policyOpen_) {
            policyTouch(touch.location);
        } else {
            promotionTouch(touch.location);
        }
        return true;
    }
    // Checked only here: openPolicy closes the gate itself, so testing it earlier would leave the
    // privacy box deaf to its own buttons.
    if (!isSceneTouchEnable()) return false;
    return panelTouch(touch.location);
}

bool mainAd::policyTouch(Vec2 world) {
    // The cross, the OK button and the link share the parent "modal", so one conversion serves all
    // three.
    Vec2 p = inParentOf(modalCross_, world);
    if (hit(modalCross_, p) || hit(btnOk_, p)) {
        closePolicy();
        return true;
    }
    if (!hit(link_, p)) return false;
    const std::string& page = GameConfig::instance().privacyUrl;
    if (webAddressProblem(page).empty()) {
        Platform::openUrl(page);
    } else {
        log::info("privacy page: no address set");
    }
    return true;
}

bool mainAd::promotionTouch(Vec2 world) {
    // The cross lies on the picture and must be tested first, or closing would open the app.
    if (hit(adCross_, inParentOf(adCross_, world))) {
        closePromotion();
        return true;
    }
    if (!hit(ad_, inParentOf(ad_, world))) return false;
    openPromotedApp();
    closePromotion();
    return true;
}

bool mainAd::panelTouch(Vec2 world) {
    if (hit(privacyBtn_, inParentOf(privacyBtn_, world))) {
        openPolicy();
        return true;
    }
    if (hit(newImg_, inParentOf(newImg_, world))) {
        openPromotedApp();
        return true;
    }
    return false;
}

void mainAd::openPolicy() {
    disableSceneTouch();
    if (privacyBtn_) privacyBtn_->setVisible(false);
    if (link_) link_->setVisible(true);
    panelTimeline_->play("policyInComing", false);
    settings::isAdShowing.set(true);
    policyOpen_ = true;
}

void mainAd::closePolicy() {
    policyOpen_ = false;
    panelTimeline_->play("policyOutGoing", false);
    if (privacyBtn_) privacyBtn_->setVisible(true);
    if (link_) link_->setVisible(false);
    // isAdShowing is shared by the box and the promotion: each, on closing, sets it to whether the
    // other is still up.
    settings::isAdShowing.set(adShown_);
    run(new Sequence({new Delay(kReopenGateSeconds), new Call([this] {
                                // Asked again when the delay ends, since the exit dialog or the
                                // box may have opened in that half second.
                                if (gateMayOpen()) enableSceneTouch();
                            })}));
}

void mainAd::closePromotion() {
    adShown_ = false;
    settings::isAdShowing.set(policyOpen_);
    panelTimeline_->play("adOutGoing", false);
    // The picture is hidden only after 0.4 s, leaving the closing animation time to show. adShown_
    // is already false, so touches reach the menu meanwhile.
    if (ad_) ad_->run(new Sequence({new Delay(kOutGoingSeconds), new Hide()}));
}

void mainAd::openPromotedApp() {
    std::string link = promo::storeLink(promotedId_);
    if (link.empty()) {
        log::info("promotion: '%s' is not an application id; nothing to open", promotedId_.c_str());
        return;
    }
    Platform::openUrl(link);
}

void mainAd::backPressed() {
    // Back closes the policy box first, like any box on top.
    if (policyOpen_ && !open_) {
        closePolicy();
        return;
    }
    // A promotion on show does not stop the back key: the exit dialog opens over it.
    exitMenu::backPressed();
}

// Leaves out the base's setSceneScale, so the layer keeps the full height openDialog gave it.
void mainAd::afterClose() { SendMessageWithParams("hideAd", nullptr); }

bool mainAd::gateMayOpen() const { return !open_ && !policyOpen_ && !panelBusy_; }

// Makes openDialog count a gate closed by the panel as open. Back pressed at 2 s and the dialog
// closed at 5 s: the 4 s timer finds open_ set and leaves the gate shut, so closeStep must reopen
// it at 5.5 s, which it does only if gateWasOpen_ was recorded as true.
bool mainAd::holdsGate() const { return exitMenu::holdsGate() || policyOpen_ || panelBusy_; }
