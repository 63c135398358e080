// The capture button's photo: the scene without its buttons is written to the
// writable directory, shown on the photo overlay, and then either the photo scene
// opens or the scene goes on.

#include "engine/files/file_system.h"
#include "engine/nodetree/timeline.h"
#include "engine/particles/particle_system.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "flow/GamePlaySceneSnapShot.h"
#include "flow/LevelUp.h"
#include "levels/frame/ItemGrid.h"
#include "levels/frame/SceneFrame.h"

using namespace loom;

namespace {
constexpr const char* kPhotoFile = "GalleryImageName.png";
}

void SceneFrame::captureAction() {
    // Closed until the after-photo step: nothing may change the scene in between.
    disableSceneTouch();
    playEffect("sounds/camera.mp3", false);
    playEffect("sounds/completion.mp3", false);
    home_->setVisible(false);
    capture_->setVisible(false);
    next_->setVisible(false);
    if (panelCapture_ && panel_) panel_->setVisible(false);
    hideSoundBtn();
    hideForCapture();
    // The photo shows the whole design area, not the banner-shrunk layer.
    Node::setScale(1.0f);
    TextureCache::instance().removeAll();
    if (captureId_ != 0) ScreenCapture::instance().cancel(captureId_);
    Weak<SceneFrame> self(this);
    captureId_ = ScreenCapture::instance().capture(kPhotoFile, [self](bool ok, const std::string& file) {
        if (SceneFrame* frame = self.get()) frame->onScreenShot(ok, file);
    });
}

void SceneFrame::onScreenShot(bool succeeded, const std::string&) {
    captureId_ = 0;
    if (leaving_) return;
    if (values_.afterPhoto == AfterPhoto::Resume) {
        home_->setVisible(true);
        capture_->setVisible(true);
        next_->setVisible(true);
        showAfterCapture();
        showSoundBtn();
        setSceneScale(this);
    }
    if (!succeeded) {
        // No photo to show, but the gate must not stay closed.
        steps().after(0.2).then([this] { afterPhoto(); }).run();
        return;
    }
    if (overlayTimeline_) overlayTimeline_->play("snap", false);
    showPhoto();
    steps().after(3.5).then([this] { afterPhoto(); }).run();
}

void SceneFrame::showPhoto() {
    if (!pic_) return;
    std::string path = FileSystem::instance().writablePath(kPhotoFile);
    if (Texture* photo = TextureCache::instance().load(path)) pic_->setTexture(photo);
}

void SceneFrame::afterPhoto() {
    enableSceneTouch();
    if (values_.afterPhoto == AfterPhoto::Resume) {
        resumeAfterPhoto();
        return;
    }
    afterPhotoBurst();
    leave();
    runScene(GamePlaySceneSnapShot::createScene());
}

void SceneFrame::hideForCapture() {
    if (!grid_) return;
    grid_->setPickerVisible(false);
    grid_->setCategoryButtonsVisible(false);
}

void SceneFrame::showAfterCapture() {
    if (grid_) grid_->setCategoryButtonsVisible(true);
}

void SceneFrame::resumeAfterPhoto() {
    if (grid_) grid_->setPickerVisible(true);
}

void SceneFrame::afterPhotoBurst() {
    if (endBurst_) endBurst_->restart();
}
