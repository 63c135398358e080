// The capture button's photo: the scene without its buttons is written to the
// writable directory, shown on the photo overlay, and then either the photo scene
// opens or the scene goes on.

#include "engine/actions/action.h"
#include "engine/core/application.h"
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
    if (values_.photoSnaps && overlayTimeline_) overlayTimeline_->play("snap", false);
    if (values_.photoShows == PhotoShows::ShrinksAway) {
        shrinkPhoto();
    } else {
        showPhoto();
    }
    if (values_.photoGateSeconds <= 0.0) {
        afterPhoto();
        return;
    }
    steps().after(values_.photoGateSeconds).then([this] { afterPhoto(); }).run();
}

void SceneFrame::shrinkPhoto() {
    // A copy of the photo fills half the window, then shrinks away to its corner and
    // goes behind the scene.
    std::string path = FileSystem::instance().writablePath(kPhotoFile);
    Texture* photo = TextureCache::instance().load(path);
    if (!photo || photo->size().width <= 0.0f || photo->size().height <= 0.0f) return;
    View* view = currentView();
    float pixelsWide = view ? view->frameWidth() : 640.0f;
    float pixelsHigh = view ? view->frameHeight() : 960.0f;
    float viewScaleY = view && view->scaleY() > 0.0f ? view->scaleY() : 1.0f;
    Sprite* shot = Sprite::create(path);
    shot->setPosition(320.0f, 480.0f);
    shot->setScaleX(pixelsWide / 2.0f / photo->size().width);
    shot->setScaleY(pixelsHigh / 2.0f / photo->size().height);
    addChild(shot, 5);
    stepsOn(shot)
        .after(1.0)
        .action(new Parallel({new Ease(Easing::CubicIn, new MoveTo(0.5, values_.photoShrinksTo)),
                              new ScaleTo(1.0, 0.15f / viewScaleY)}))
        .after(0.2)
        .then([shot] { shot->setLocalZOrder(0); })
        .run();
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
    leaveFor(&GamePlaySceneSnapShot::createScene);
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
