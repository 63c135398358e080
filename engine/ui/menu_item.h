#pragma once
// Buttons that live in a Menu: a tap handler, an enabled flag and a pressed look.

#include <functional>
#include <string_view>

#include "engine/core/node.h"

namespace loom {

class Sprite;
class Texture;

class MenuItem : public Node {
public:
    // Called with the item itself when a tap on it completes.
    using Handler = std::function<void(Object* sender)>;

    explicit MenuItem(Handler handler = {});

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // A disabled item is passed over: touches on it go to whatever lies below.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // The finger is on the item (shows the pressed look).
    virtual void select();
    virtual void unselect();
    bool isSelected() const { return selected_; }
    // Runs the handler; the item stays alive through it even if the handler removes it.
    virtual void activate();

protected:
    virtual void refreshLook() {}

private:
    Handler handler_;
    bool enabled_ = true;
    bool selected_ = false;
};

// An item drawn with one image normally and another while pressed. Its size is the
// normal image's; a missing image gives an empty item, which nothing can hit.
class ImageItem : public MenuItem {
public:
    ImageItem(std::string_view normalFile, std::string_view selectedFile, Handler handler = {});
    static ImageItem* create(std::string_view normalFile, std::string_view selectedFile, Handler handler = {});

    // Swap the images (the sound button shows "on" or "off").
    void setNormalImage(std::string_view file);
    void setSelectedImage(std::string_view file);
    void setNormalImage(Texture* texture);
    void setSelectedImage(Texture* texture);

    Sprite* normalSprite() const { return normal_; }
    Sprite* selectedSprite() const { return selected_; }

protected:
    void refreshLook() override;

private:
    // Owned as children; kept for quick access.
    Sprite* normal_ = nullptr;
    Sprite* selected_ = nullptr;
};

}  // namespace loom
