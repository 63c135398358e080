#pragma once
// The paged item grid of the picker levels: category buttons, a picker column with up
// and down arrows, and thumbnails kept in one flat table addressed as
// category x 100 + page x 10 + slot (at most 10 pages of 10 slots a category).
//
// A picked thumbnail names its full-size image by the category's base path and the
// item's running index across pages (page 0 holds items 0 .. slots - 1), and starts the
// frame's item flight to the category's target.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/input/input_event.h"

namespace loom {
class Node;
class Sprite;
class Timeline;
}  // namespace loom
class SceneFrame;

class ItemGrid {
public:
    explicit ItemGrid(SceneFrame& frame) : frame_(frame) {}

    static int address(int category, int page, int slot) { return category * 100 + page * 10 + slot; }

    // --- set-up -------------------------------------------------------------------
    // The picker column (thumbnails are its children) and its arrows (null: none).
    void setPicker(loom::Node* grid, loom::Node* up, loom::Node* down);
    // Per category: its button, the base path of its full-size images, its target.
    void addCategory(loom::Node* button, std::string basePath, loom::Node* target);
    void setPaging(int pages, int slots);
    // Plays "gridIn" and "gridOut".
    void setRootTimeline(loom::Timeline* timeline) { rootTimeline_ = timeline; }
    void setThumbnail(int category, int page, int slot, loom::Sprite* thumbnail);
    // Every thumbnail of every category: the sprite of smallImage(category, item) at its
    // slot's position, added to the picker at `z` with `scale`.
    void fillThumbnails(const std::function<std::string(int category, int item)>& smallImage,
                        const std::vector<loom::Vec2>& slotPositions, int z, float scale);

    // --- the grid -----------------------------------------------------------------
    // Shows the current category's current page only; stops all effects once a slot shown.
    void gridFun();
    // Hides every thumbnail and plays "gridOut".
    void gridFunOut();
    void hideAll();

    // --- touches, each as the levels test them -----------------------------------------
    // The first visible category button whose box holds the point (layer space); -1 when none.
    int categoryAt(loom::Vec2 at) const;
    // Current category, "gridIn", the grid drawn, "selection.mp3".
    void openCategory(int category);
    // The arrows, tested in the picker's space and only when visible; true when flipped.
    bool flipUp(const loom::Touch& touch);
    bool flipDown(const loom::Touch& touch);

    struct Pick {
        loom::Sprite* thumbnail = nullptr;
        int index = -1;  // running index across pages
        explicit operator bool() const { return thumbnail != nullptr; }
    };
    // The current category's visible thumbnail under the touch, while the picker is visible.
    Pick thumbnailAt(const loom::Touch& touch) const;
    // "selectitem.mp3", the item flight to the category's target, then gridFunOut.
    void pick(const Pick& picked);
    std::string imageFor(int category, int index) const;

    // Category buttons, arrows, then thumbnails, in that order.
    enum class Touched { Nothing, Category, Arrow, Item };
    Touched touch(const loom::Touch& touch, loom::Vec2 at);

    // For capture: the picker and the category buttons.
    void setPickerVisible(bool on);
    void setCategoryButtonsVisible(bool on);

    int category() const { return category_; }
    int page() const { return page_; }
    void setCategory(int category) { category_ = category; }
    void setPage(int page) { page_ = page; }
    int categories() const { return static_cast<int>(categories_.size()); }
    int pages() const { return pages_; }
    int slots() const { return slots_; }
    loom::Node* picker() const { return grid_; }
    loom::Node* upArrow() const { return up_; }
    loom::Node* downArrow() const { return down_; }
    loom::Node* categoryButton(int category) const;
    loom::Node* target(int category) const;
    loom::Sprite* thumbnail(int category, int page, int slot) const;

private:
    struct Category {
        loom::Node* button;
        std::string basePath;
        loom::Node* target;
    };
    bool arrowHit(loom::Node* arrow, const loom::Touch& touch) const;

    SceneFrame& frame_;
    loom::Node* grid_ = nullptr;
    loom::Node* up_ = nullptr;
    loom::Node* down_ = nullptr;
    loom::Timeline* rootTimeline_ = nullptr;
    std::vector<Category> categories_;
    std::unordered_map<int, loom::Sprite*> thumbnails_;
    int pages_ = 1;
    int slots_ = 1;
    int category_ = 0;
    int page_ = 0;
};
