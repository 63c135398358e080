#include "promo/exitMenu.h"

#include <functional>

#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/menu.h"
#include "promo/NDKHelper.h"
#include "promo/PromoConfig.h"
#include "promo/Promotion.h"

using namespace loom;

namespace {

constexpr const char* kDefaultLayout = "exitMenu.csb";
constexpr const char* kPromotionLayout = "exitMenuPort.csb";
constexpr double kStartGateSeconds = 3.0;
constexpr double kReopenGateSeconds = 0.5;
constexpr float kTileSize = 200.0f;
// Checks that the exit configuration request is still out (the client may drop it).
constexpr double kWatchSeconds = 0.5;
constexpr int kWatchTag = 0x6578;
// The gate opening that follows a close, cancelled by a reopen before it fires.
constexpr int kReopenTag = 0x6579;
// With the exit image on disk the screen waits for the server's confirmation at most
// this long (from its entry) before it builds the default layout.
constexpr double kExitConfigSeconds = 3.0;
constexpr int kLayoutDeadlineTag = 0x657A;

// Everything of the dialog draws above the screen, whatever its own nodes ask for.
void raise(Node* node, float globalZ) {
    node->setGlobalZOrder(globalZ);
    for (Node* child : node->children()) raise(child, globalZ);
}

bool hit(Node* button, Vec2 pointInParent) { return button && button->boundingBox().containsPoint(pointInParent); }

}  // namespace

exitMenu* exitMenu::createExitMenu(Menu* menu, Node* layer) {
    auto* dialog = new exitMenu();
    if (!dialog->init(menu, layer)) {
        dialog->release();
        return nullptr;
    }
    return autoreleased(dialog);
}

exitMenu::~exitMenu() {
    if (request_) HttpClient::instance().cancel(request_);
}

bool exitMenu::init(Menu* menu, Node* layer) {
    adopt(menu, layer);
    installTouchListener();
    Promotion::instance()->callForLinks();

    SendMessageWithParams("showAd", nullptr);
    setSceneScale(sceneLayer_);
    if ((onMain_ || loading_) && sceneLayer_) {
        SendMessageWithParams("hideAd", nullptr);
        sceneLayer_->setScaleY(1.0f);
    }

    busy_ = true;
    startHold_ = true;
    disableSceneTouch();
    run(new Sequence({new Delay(kStartGateSeconds), new Call([this] {
                                busy_ = false;
                                startHold_ = false;
                                if (gateMayOpen()) enableSceneTouch();
                            })}));
    startLayout();
    return true;
}

void exitMenu::adopt(Menu* menu, Node* layer) {
    menu_ = Weak<Menu>(menu);
    sceneLayer_ = layer;
    onMain_ = settings::isOnMain.get();
    loading_ = settings::isOnLoading.get();
    exitImageReady_ = settings::downloadExitImageComplete.get();
}

void exitMenu::installTouchListener() {
    touch_ = make<TouchListener>();
    touch_->setSwallowTouches(true);
    touch_->onBegan = [this](const Touch& t) { return touchBegan(t); };
    EventDispatcher::instance().addListener(touch_.get(), this);
}

void exitMenu::startLayout() {
    if (!exitImageReady_) {
        buildDefaultLayout();
        return;
    }
    Weak<exitMenu> self(this);
    int id = Promotion::requestConfig(
        promo::kExitConfigPath,
        [self](const HttpResponse& r) {
            if (exitMenu* dialog = self.get()) dialog->exitConfigArrived(r);
        },
        kExitConfigSeconds);
    if (id == 0 || !layoutFile_.empty()) return;
    request_ = id;
    watchRequest();
    // A server that accepts and never answers must not leave the back key dead: the
    // request has its own 3 s bound, and so has the wait for it.
    Action* deadline = new Sequence({new Delay(kExitConfigSeconds), new Call([this] { layoutDeadline(); })});
    deadline->setTag(kLayoutDeadlineTag);
    run(deadline);
}

void exitMenu::layoutDeadline() {
    if (!layoutFile_.empty()) return;
    log::info("exit dialog: no exit configuration within %.0f s; the default layout", kExitConfigSeconds);
    if (request_) HttpClient::instance().cancel(request_);
    request_ = 0;
    stopActionTagged(kWatchTag);
    buildDefaultLayout();
}

void exitMenu::watchRequest() {
    Action* watch = new RepeatForever(new Sequence({new Delay(kWatchSeconds), new Call([this] { checkRequest(); })}));
    watch->setTag(kWatchTag);
    run(watch);
}

void exitMenu::checkRequest() {
    if (request_ && HttpClient::instance().isPending(request_)) return;
    // Dropped without a reply (the client was shut down): no promotion this time.
    request_ = 0;
    stopActionTagged(kWatchTag);
    stopActionTagged(kLayoutDeadlineTag);
    if (layoutFile_.empty()) buildDefaultLayout();
}

void exitMenu::exitConfigArrived(const HttpResponse& response) {
    request_ = 0;
    stopActionTagged(kWatchTag);
    stopActionTagged(kLayoutDeadlineTag);
    if (!layoutFile_.empty()) return;
    bool usable = response.ok && response.status == 200 && settings::downloadExitImageComplete.get();
    if (!usable || !buildPromotionLayout(response.body)) buildDefaultLayout();
}

bool exitMenu::buildPromotionLayout(const std::string& reply) {
    auto config = promo::parseExitConfig(reply);
    if (!config) {
        settings::rulesExitMetaResponce.set("NULL");
        return false;
    }
    settings::rulesExitMetaResponce.set(reply);
    // The image holds the four tiles, two rows of two.
    std::string path = settings::exitImagePath.get();
    Texture* image = Promotion::downloadedImage(path);
    if (!image || image->width() < 2 * kTileSize || image->height() < 2 * kTileSize) {
        log::info("exit dialog: the exit image at '%s' cannot show the tiles", path.c_str());
        return false;
    }
    ids_ = config->ids;
    placeDialog(kPromotionLayout);
    rateus_ = text_ ? text_->nodeAt("rateus") : nullptr;
    for (int i = 0; i < 2; ++i) {
        auto* tile = dynamic_cast<Sprite*>(text_ ? text_->nodeAt(i == 0 ? "exitAd_0" : "exitAd_1") : nullptr);
        if (tile) tile->setTexture(image);
        tiles_[static_cast<size_t>(i)] = tile;
    }
    showTileRow(0);
    return true;
}

void exitMenu::buildDefaultLayout() {
    placeDialog(kDefaultLayout);
    if (Node* title = text_ ? text_->nodeAt("Sprite_1") : nullptr) {
        title->setPositionY(title->position().y + 80.0f);
    }
}

void exitMenu::placeDialog(const std::string& file) {
    dialog_ = NodeTree::load(file);
    timeline_ = Timeline::create(file);
    dialog_->setPosition(320.0f, 480.0f);
    dialog_->setAnchor({0.5f, 0.5f});
    raise(dialog_, 20.0f);
    addChild(dialog_, 0);
    dialog_->run(timeline_.get());
    timeline_->gotoFrameAndPause(0);
    text_ = dialog_->nodeAt("text");
    yes_ = text_ ? text_->nodeAt("yes") : nullptr;
    no_ = text_ ? text_->nodeAt("no") : nullptr;
    layoutFile_ = file;
    busy_ = false;
    installBackKey();
}

void exitMenu::installBackKey() {
    if (backKey_) return;
    backKey_ = make<KeyListener>();
    backKey_->onKey = [this](Key key) {
        if (key == Key::Back) backPressed();
    };
    EventDispatcher::instance().addFixedListener(backKey_.get(), 3, this);
}

void exitMenu::backPressed() {
    if (layoutFile_.empty()) return;
    if (open_) {
        closeStep();
    } else {
        openDialog();
    }
}

void exitMenu::openDialog() {
    if (tiles_[0] || tiles_[1]) showTileRow(static_cast<int>(Random::next() % 2));
    // The gate is given back as it was found: a level may have closed it for a step of
    // its own (a capture). Reopened before the last close opened it, the dialog keeps
    // what it found the first time.
    if (actionTagged(kReopenTag)) {
        stopActionTagged(kReopenTag);
    } else {
        // Closed by this dialog's own timers counts as open: they open it themselves.
        gateWasOpen_ = isSceneTouchEnable() || holdsGate();
    }
    open_ = true;
    SendMessageWithParams("hideAd", nullptr);
    if (sceneLayer_) sceneLayer_->setScaleY(1.0f);
    disableSceneTouch();
    timeline_->play("exitIn", false);
    if (Menu* menu = menu_.get()) menu->setEnabled(false);
}

void exitMenu::closeStep() {
    open_ = false;
    loading_ = settings::isOnLoading.get();
    afterClose();
    if (gateWasOpen_) {
        Action* reopen = new Sequence({new Delay(kReopenGateSeconds), new Call([this] {
                                           if (gateMayOpen()) enableSceneTouch();
                                       })});
        reopen->setTag(kReopenTag);
        run(reopen);
    }
    timeline_->play("exitOut", false);
    if (Menu* menu = menu_.get()) menu->setEnabled(true);
}

void exitMenu::afterClose() {
    SendMessageWithParams("showAd", nullptr);
    setSceneScale(sceneLayer_);
    if ((onMain_ || loading_) && sceneLayer_) {
        SendMessageWithParams("hideAd", nullptr);
        sceneLayer_->setScaleY(1.0f);
    }
}

bool exitMenu::gateMayOpen() const { return !open_; }

bool exitMenu::holdsGate() const { return startHold_; }

void exitMenu::showTileRow(int row) {
    row_ = row;
    for (int i = 0; i < 2; ++i) {
        Sprite* tile = tiles_[static_cast<size_t>(i)];
        if (tile) tile->setTextureRect(Rect(kTileSize * static_cast<float>(i), kTileSize * static_cast<float>(row),
                                            kTileSize, kTileSize));
    }
}

bool exitMenu::touchBegan(const Touch& touch) {
    // Closed, it sits invisible over the screen: it must not take a single touch.
    if (!open_) return false;
    if (!busy_) dialogTouch(touch);
    return true;
}

bool exitMenu::dialogTouch(const Touch& touch) {
    if (!text_) return false;
    Vec2 p = touch.locationIn(*text_);
    if (hit(no_, p)) {
        closeStep();
    } else if (hit(rateus_, p)) {
        closeStep();
        Platform::openUrl(promo::storeLink(promo::kGameStoreId));
    } else if (hit(tiles_[0], p)) {
        pressTile(0);
    } else if (hit(tiles_[1], p)) {
        pressTile(1);
    } else if (hit(yes_, p)) {
        Director::instance().end(0);
    } else {
        return false;
    }
    return true;
}

void exitMenu::pressTile(int tile) {
    closeStep();
    // Tile 0 shows id 0 (row 0) or id 2 (row 1); tile 1 shows id 1 or id 3.
    const std::string& id = ids_[static_cast<size_t>(tile + 2 * row_)];
    std::string link = promo::storeLink(id);
    if (link.empty()) {
        log::info("exit dialog: '%s' is not an application id; the tile opens nothing", id.c_str());
        return;
    }
    Platform::openUrl(link);
}
