#pragma once
// The photo the player has just taken, over the whole screen, with two pulsing
// buttons: home (to the main menu) and replay (the stage level again). A third, save,
// hands the photo to the host for the gallery; it is made hidden and not offered.

#include <string>

#include "promo/loadAd.h"

namespace loom {
class Menu;
class ImageItem;
class Object;
class Sprite;
}  // namespace loom
class exitMenu;

class GamePlaySceneSnapShot : public loadAd {
public:
    static GamePlaySceneSnapShot* create();
    static loom::Scene* createScene();
    ~GamePlaySceneSnapShot() override;

    bool init();
    // The tap handler of all three buttons.
    void eventHandler(loom::Object* sender);
    // Completion of the save capture.
    void onScreenShot(bool succeeded, const std::string& file);

    loom::ImageItem* homeItem() const { return home_; }
    loom::ImageItem* replayItem() const { return replay_; }
    loom::ImageItem* saveItem() const { return save_; }
    loom::Menu* buttonMenu() const { return menu_; }
    loom::Sprite* photo() const { return photo_; }
    exitMenu* exitDialog() const { return exitDialog_; }

private:
    loom::ImageItem* makeButton(const char* image, const char* name, loom::Vec2 at);
    void addPhoto();
    void goHome();
    void replay();
    void save();

    loom::ImageItem* home_ = nullptr;
    loom::ImageItem* replay_ = nullptr;
    loom::ImageItem* save_ = nullptr;
    loom::Menu* menu_ = nullptr;
    loom::Sprite* photo_ = nullptr;
    exitMenu* exitDialog_ = nullptr;
    int captureId_ = 0;
};
