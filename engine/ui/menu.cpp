/*
 * Follows one finger from press to release and fires the item it was pressed on. A touch that
 * begins on an item is claimed, moves switch that item's pressed look on and off, and a release
 * over the same item activates it. The touch's state lives in tracking_ and pressed_, which letGo
 * clears together on release, cancel, disabling or leaving the scene.
 */
#include "engine/ui/menu.h"

#include "engine/core/geometry.h"
#include "engine/input/event_dispatcher.h"

namespace loom {

Menu::Menu() : listener_(Ref<TouchListener>::adopt(new TouchListener())) {
    setContentSize({kDesignWidth, kDesignHeight});
    setAnchor({0.5f, 0.5f});
    setPlacedByCorner(true);
    listener_->setSwallowTouches(true);
    // The handlers reach the menu only while the listener is bound to it, and a
    // listener bound to a destroyed node is never called.
    listener_->onBegan = [this](const Touch& t) { return touchBegan(t); };
    listener_->onMoved = [this](const Touch& t) { touchMoved(t); };
    listener_->onEnded = [this](const Touch& t) { touchEnded(t); };
    listener_->onCancelled = [this](const Touch& t) { touchCancelled(t); };
    EventDispatcher::instance().addListener(listener_.get(), this);
}

Menu::Menu(const std::vector<MenuItem*>& items) : Menu() {
    for (MenuItem* item : items) addItem(item);
}

Menu::~Menu() { EventDispatcher::instance().removeListener(listener_.get()); }

Menu* Menu::create(const std::vector<MenuItem*>& items) { return make<Menu>(items); }

void Menu::addItem(MenuItem* item, int localZ) { addChild(item, localZ); }

void Menu::setEnabled(bool on) {
    enabled_ = on;
    if (!on) letGo();
}

bool Menu::shown() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

MenuItem* Menu::itemAt(Vec2 designPoint) const {
    Vec2 local = toNodeSpace(designPoint);
    const auto& kids = children();
    // Last drawn is top-most.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isEnabled() || !item->isVisible()) continue;
        if (item->boundingBox().containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::touchBegan(const Touch& touch) {
    // One finger at a time.
    if (tracking_ || !enabled_ || !shown()) return false;
    MenuItem* item = itemAt(touch.location);
    if (!item) return false;
    // A flag of its own, since pressed_ can go null when the item dies during the touch; the
    // finger still counts as tracked then, and a second one is still refused.
    tracking_ = true;
    pressed_ = Weak<MenuItem>(item);
    item->select();
    return true;
}

void Menu::touchMoved(const Touch& touch) {
    MenuItem* item = pressed_.get();
    if (!tracking_ || !item) return;
    // The whole search runs again, so an item that got covered or disabled since the press counts
    // as left. Sliding back on selects it again.
    bool on = itemAt(touch.location) == item;
    if (on && !item->isSelected()) item->select();
    if (!on && item->isSelected()) item->unselect();
}

void Menu::touchEnded(const Touch& touch) {
    if (!tracking_) return;
    // The item's handler may drop the menu, so both are held until this returns. The item must be
    // taken before letGo, which empties pressed_.
    Ref<Menu> holdSelf(this);
    Ref<MenuItem> item(pressed_.get());
    // Released before firing, so a handler that disables the menu or leaves the scene finds no
    // touch in progress.
    letGo();
    if (item && enabled_ && shown() && itemAt(touch.location) == item.get()) item->activate();
}

void Menu::touchCancelled(const Touch&) { letGo(); }

void Menu::onExit() {
    letGo();
    Node::onExit();
}

void Menu::letGo() {
    if (MenuItem* item = pressed_.get()) {
        // The item may be unselected already, because the finger slid off or the item was
        // disabled.
        if (item->isSelected()) item->unselect();
    }
    pressed_ = Weak<MenuItem>();
    tracking_ = false;
}

}  // namespace loom
