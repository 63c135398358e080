#pragma once
// The exit dialog every screen answers the back key with: "yes" ends the game, "no"
// closes it, and with a downloaded exit image it also promotes four of our other apps
// (two tiles a time) and offers "rate us".
//
// It holds the scene-touch gate closed for the screen's first 3 s, and closed while it
// is open. It claims touches only while it is open.

#include <array>
#include <string>

#include "engine/core/object.h"
#include "engine/net/http_client.h"
#include "promo/loadAd.h"

namespace loom {
class KeyListener;
class Menu;
class Sprite;
class Timeline;
class TouchListener;
struct Touch;
}  // namespace loom

class exitMenu : public loadAd {
public:
    // A new dialog for `layer` (the screen, which adds it); `menu`, if any, is disabled
    // while the dialog is open.
    static exitMenu* createExitMenu(loom::Menu* menu, loom::Node* layer);
    ~exitMenu() override;

    bool isOpen() const { return open_; }
    bool isBusy() const { return busy_; }
    // The node-tree file of the layout built, "" until one is.
    const std::string& layoutFile() const { return layoutFile_; }
    // The row of tiles shown at the last opening (0 or 1).
    int tileRow() const { return row_; }
    loom::Node* dialogNode() const { return dialog_; }
    loom::Timeline* dialogTimeline() const { return timeline_.get(); }
    loom::Sprite* tile(int i) const { return tiles_[static_cast<size_t>(i & 1)]; }

protected:
    exitMenu() = default;
    bool init(loom::Menu* menu, loom::Node* layer);

    // Remembers the screen and reads the flags the dialog goes by.
    void adopt(loom::Menu* menu, loom::Node* layer);
    // A swallowing listener that asks touchBegan whether to claim.
    void installTouchListener();
    // Default layout now, or the promotion layout once the server has confirmed it.
    void startLayout();

    // Back key: opens when closed, the close step when open.
    virtual void backPressed();
    void openDialog();
    void closeStep();
    // A touch while the dialog is open; true when one of its buttons took it.
    bool dialogTouch(const loom::Touch& touch);

    virtual bool touchBegan(const loom::Touch& touch);
    // What closing does with the ads: the banner comes back (the panel hides it instead).
    virtual void afterClose();
    // Whether a timer of the dialog may open the gate now.
    virtual bool gateMayOpen() const;
    // Whether the gate is closed by this dialog's own hold (the first 3 s).
    virtual bool holdsGate() const;

    loom::Node* sceneLayer_ = nullptr;
    loom::Weak<loom::Menu> menu_;
    bool open_ = false;
    bool busy_ = true;
    bool onMain_ = false;
    bool loading_ = false;
    bool exitImageReady_ = false;
    bool gateWasOpen_ = true;  // the gate as the last opening found it
    bool startHold_ = false;   // the first 3 s: the dialog itself keeps the gate closed

private:
    void exitConfigArrived(const loom::HttpResponse& response);
    void watchRequest();
    void layoutDeadline();
    void checkRequest();
    void buildDefaultLayout();
    bool buildPromotionLayout(const std::string& reply);
    void placeDialog(const std::string& file);
    void installBackKey();
    void showTileRow(int row);
    void pressTile(int tile);

    loom::Node* dialog_ = nullptr;
    loom::Ref<loom::Timeline> timeline_;
    loom::Node* text_ = nullptr;
    loom::Node* yes_ = nullptr;
    loom::Node* no_ = nullptr;
    loom::Node* rateus_ = nullptr;
    std::array<loom::Sprite*, 2> tiles_{};
    std::array<std::string, 4> ids_;
    int row_ = 0;
    std::string layoutFile_;
    int request_ = 0;
    loom::Ref<loom::KeyListener> backKey_;
    loom::Ref<loom::TouchListener> touch_;
};
