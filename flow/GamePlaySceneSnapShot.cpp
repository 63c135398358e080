#include "flow/GamePlaySceneSnapShot.h"

#include "app/Settings.h"
#include "engine/files/file_system.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/menu.h"
#include "engine/ui/menu_item.h"
#include "levels/stage/GamePlaySceneStage.h"
#include "promo/NDKHelper.h"
#include "promo/exitMenu.h"
#include "shell/MainMenu.h"
#include "shell/ScreenFactory.h"

using namespace loom;

namespace {

constexpr const char* kPhotoFile = "GalleryImageName.png";
// The stage level is number 10; the level map then points at it (index 9).
constexpr int kStageIndex = 9;

}  // namespace

GamePlaySceneSnapShot* GamePlaySceneSnapShot::create() { return createScreen<GamePlaySceneSnapShot>(); }

Scene* GamePlaySceneSnapShot::createScene() { return createScreenScene<GamePlaySceneSnapShot>(); }

GamePlaySceneSnapShot::~GamePlaySceneSnapShot() {
    if (captureId_ != 0) ScreenCapture::instance().cancel(captureId_);
}

bool GamePlaySceneSnapShot::init() {
    // Named so a test or QA script can tap them wherever the layer puts them
    // (`@home`, `@replay`); nothing else on this screen carries these names.
    home_ = makeButton("home.png", "home", {84.0f, 220.0f});
    save_ = makeButton("save.png", "save", {84.0f, -60.0f});
    save_->setScale(0.0f);
    save_->setVisible(false);
    replay_ = makeButton("replay.png", "replay", {84.0f, 80.0f});
    menu_ = Menu::create({home_, replay_, save_});
    menu_->setPosition(0.0f, 0.0f);
    addChild(menu_, 5);
    addPhoto();
    TextureCache::instance().removeUnused();

    exitDialog_ = exitMenu::createExitMenu(nullptr, this);
    if (exitDialog_) {
        exitDialog_->setGlobalZOrder(10.0f);
        addChild(exitDialog_, 30);
    }
    return true;
}

ImageItem* GamePlaySceneSnapShot::makeButton(const char* image, const char* name, Vec2 at) {
    ImageItem* item = ImageItem::create(image, image, [this](Object* sender) { eventHandler(sender); });
    item->setName(name);
    item->setPosition(at);
    scaleUpDown(item, 0.3f, 1.1f, 1.0f);
    return item;
}

void GamePlaySceneSnapShot::addPhoto() {
    photo_ = Sprite::create(FileSystem::instance().writablePath(kPhotoFile));
    photo_->setAnchor({0.0f, 0.0f});
    photo_->setPosition(0.0f, 0.0f);
    addChild(photo_, 0);
    // Stretched over the whole screen whatever size the picture came in; a capture that
    // wrote nothing leaves an empty photo, which is not stretched.
    Rect box = photo_->boundingBox();
    if (box.size.width > 0.0f && box.size.height > 0.0f) {
        photo_->setScaleX(kDesignWidth / box.size.width);
        photo_->setScaleY(kDesignHeight / box.size.height);
    }
}

void GamePlaySceneSnapShot::eventHandler(Object* sender) {
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    if (sender == home_) {
        goHome();
    } else if (sender == replay_) {
        replay();
    } else if (sender == save_) {
        save();
    }
}

void GamePlaySceneSnapShot::goHome() {
    home_->setEnabled(false);
    EventDispatcher::instance().removeAllListeners();
    runScene(MainMenu::createScene());
}

void GamePlaySceneSnapShot::replay() {
    replay_->setEnabled(false);
    EventDispatcher::instance().removeAllListeners();
    stopActions();
    stopAllEffect();
    playEffect("sounds/selection.mp3", false);
    settings::cLevel.set(kStageIndex);
    runScene(GamePlaySceneStage::createScene());
}

void GamePlaySceneSnapShot::save() {
    menu_->setVisible(false);
    playEffect("sounds/camera.mp3", false);
    if (captureId_ != 0) ScreenCapture::instance().cancel(captureId_);
    Weak<GamePlaySceneSnapShot> self(this);
    captureId_ = ScreenCapture::instance().capture(kPhotoFile, [self](bool ok, const std::string& file) {
        if (GamePlaySceneSnapShot* scene = self.get()) scene->onScreenShot(ok, file);
    });
}

void GamePlaySceneSnapShot::onScreenShot(bool succeeded, const std::string&) {
    captureId_ = 0;
    if (succeeded) SendMessageWithParams("savePhoto", nullptr);
    // The buttons come back either way: a failed save must not strand the player.
    menu_->setVisible(true);
}
