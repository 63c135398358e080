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

// How one picker level's grid behaves. The defaults are the make-up and dressing-up
// screens'; the jewellery and stage levels name their differences.
struct GridOptions {
    // A category press: its sound, played before the grid is drawn or after it.
    const char* categorySound = "selection.mp3";
    bool categorySoundFirst = false;
    // It plays "gridIn" on the root timeline, and/or makes the picker node visible.
    bool categoryPlaysGridIn = true;
    bool categoryShowsPicker = false;
    // A category button is hit only while it is effectively visible (itself and every
    // parent); off: wherever its box is.
    bool categoryNeedsVisible = true;
    // gridFun stops every effect once for each thumbnail it shows.
    bool stopEffectsPerSlot = true;
    // gridFunOut plays "gridOut" (on) or hides the picker node (off).
    bool outPlaysGridOut = true;
    // A pick: "selectitem.mp3" or one of the eight speaking sounds
    // "sounds/jewelry-making/speaking/" + (r mod 8) + ".mp3", then "pick.mp3" if set.
    bool pickSpeaks = false;
    bool pickClicks = false;
    // The pick closes the grid with gridFunOut after its flight took off.
    bool pickClosesGrid = true;
};

class ItemGrid {
public:
    explicit ItemGrid(SceneFrame& frame) : frame_(frame) {}

    // A thumbnail's flat address, also its tag: a script taps it as @<picker>/#<address>.
    static int address(int category, int page, int slot) { return category * 100 + page * 10 + slot; }
    // The node and every parent visible.
    static bool effectivelyVisible(const loom::Node* node);

    void setOptions(const GridOptions& options) { options_ = options; }
    const GridOptions& options() const { return options_; }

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
    // The first category button whose box (in the layer's space) holds the point and,
    // if the level asks, that is effectively visible; -1 when none.
    int categoryAt(loom::Vec2 at) const;
    // Current category, then as the options say: the sound, "gridIn", the picker shown,
    // the grid drawn.
    void openCategory(int category);
    // Whether any category was opened in this visit.
    bool everOpened() const { return everOpened_; }
    // The arrows, tested in the picker's space and only while they and the picker are
    // effectively visible; true when flipped.
    bool flipUp(const loom::Touch& touch);
    bool flipDown(const loom::Touch& touch);

    struct Pick {
        loom::Sprite* thumbnail = nullptr;
        int index = -1;  // running index across pages
        explicit operator bool() const { return thumbnail != nullptr; }
    };
    // The current category's visible thumbnail under the touch, while the picker is visible.
    Pick thumbnailAt(const loom::Touch& touch) const;
    // The pick's sound, the item flight (the level's itemPicked, by default to the
    // category's target), then gridFunOut if the options say so.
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
    GridOptions options_;
    bool everOpened_ = false;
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
