/*
 * Keeps a button's enabled and pressed state, runs its tap handler, and draws an image button as
 * two stacked sprites with one visible at a time. Presses, releases and image changes end in
 * refreshLook, which a subclass overrides to show the new state.
 */
#include "engine/ui/menu_item.h"

#include "engine/render/sprite.h"

namespace loom {

MenuItem::MenuItem(Handler handler) : handler_(std::move(handler)) { setAnchor({0.5f, 0.5f}); }

void MenuItem::setEnabled(bool on) {
    enabled_ = on;
    // Goes through the virtual unselect so that the look changes along with the flag.
    if (!on && selected_) unselect();
}

void MenuItem::select() {
    selected_ = true;
    refreshLook();
}

void MenuItem::unselect() {
    selected_ = false;
    refreshLook();
}

void MenuItem::activate() {
    if (!enabled_ || !handler_) return;
    Ref<MenuItem> hold(this);
    // A copy: the handler may replace itself or drop the item.
    Handler fn = handler_;
    fn(this);
}

// --- ImageItem ---------------------------------------------------------------------

namespace {
Sprite* makeLayer(Node* item) {
    auto* s = make<Sprite>();
    // Anchored at its corner and left at the item's origin, the image covers the box from (0, 0)
    // to its size, which is the item's own box.
    s->setAnchor({0.0f, 0.0f});
    item->addChild(s);
    return s;
}
}  // namespace

ImageItem::ImageItem(std::string_view normalFile, std::string_view selectedFile, Handler handler)
    : MenuItem(std::move(handler)) {
    // Both sprites must exist before an image is set, because each setter ends in refreshLook,
    // which uses the two of them.
    normal_ = makeLayer(this);
    // This selected_ is a sprite; the pressed flag of the same name is private to MenuItem, so
    // refreshLook asks isSelected() for it.
    selected_ = makeLayer(this);
    setNormalImage(normalFile);
    setSelectedImage(selectedFile);
}

ImageItem* ImageItem::create(std::string_view normalFile, std::string_view selectedFile, Handler handler) {
    return make<ImageItem>(normalFile, selectedFile, std::move(handler));
}

void ImageItem::setNormalImage(std::string_view file) {
    setNormalImage(file.empty() ? nullptr : TextureCache::instance().load(file));
}

void ImageItem::setSelectedImage(std::string_view file) {
    setSelectedImage(file.empty() ? nullptr : TextureCache::instance().load(file));
}

void ImageItem::setNormalImage(Texture* texture) {
    normal_->setTexture(texture);
    // The size is cleared by hand so that the item, which copies it next, ends up with no area to
    // hit.
    if (!texture) normal_->setContentSize({});
    setContentSize(normal_->contentSize());
    refreshLook();
}

void ImageItem::setSelectedImage(Texture* texture) {
    // The item's size is left alone, so a larger pressed image does not widen the area that takes
    // taps.
    selected_->setTexture(texture);
    if (!texture) selected_->setContentSize({});
    refreshLook();
}

void ImageItem::refreshLook() {
    // Without a pressed image the normal one stays up while pressed.
    bool pressed = isSelected() && selected_->texture();
    normal_->setVisible(!pressed);
    selected_->setVisible(pressed);
}

}  // namespace loom
