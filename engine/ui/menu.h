#pragma once
// A menu: a design-sized node (placed by its lower-left corner, like a layer) that
// handles the taps on its items.
//
// It claims and swallows a touch only when the touch starts on an enabled, visible
// item while the menu is enabled and shown (itself and every ancestor visible); the
// item is the top-most such child whose bounding box, in the menu's space, holds the
// point. The item shows its pressed look while the finger is on it and fires when the
// touch ends on it. Every other touch passes on to the listeners below.
//
// Its listener is bound to the menu with scene-graph priority and registered when the
// menu is made. It is one of the game's listeners: removing every listener (a screen
// leaving) removes it too, and the menu then stays inert.

#include <vector>

#include "engine/core/node.h"
#include "engine/input/event_listener.h"
#include "engine/ui/menu_item.h"

namespace loom {

class Menu : public Node {
public:
    Menu();
    explicit Menu(const std::vector<MenuItem*>& items);
    ~Menu() override;
    static Menu* create(const std::vector<MenuItem*>& items = {});

    void addItem(MenuItem* item, int localZ = 0);

    // A disabled menu passes every touch on; an item pressed at that moment is let go.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // The top-most enabled, visible item under a design point; null when none.
    MenuItem* itemAt(Vec2 designPoint) const;
    // The item under the finger right now, if a touch is being tracked.
    MenuItem* pressedItem() const { return pressed_.get(); }
    TouchListener* listener() const { return listener_.get(); }

    // Leaving the scene lets go of a pressed item: its touch will not come back.
    void onExit() override;

private:
    bool shown() const;
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);
    void letGo();

    Ref<TouchListener> listener_;
    Weak<MenuItem> pressed_;
    bool tracking_ = false;
    bool enabled_ = true;
};

}  // namespace loom
