/*
 * Runs a picker made of category buttons, page arrows and thumbnails, turning one touch into at
 * most one of their actions. Set-up has an order: the picker node, the categories and the paging
 * have to be in place before fillThumbnails, which loops over them. After that category_ and page_
 * are the state, and gridFun redraws from them by hiding the whole table and showing one page.
 * touch tries the categories, then the arrows, then the thumbnails, and a pick goes to the frame
 * through itemPicked.
 */
#include "levels/frame/ItemGrid.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/sprite.h"
#include "levels/frame/SceneFrame.h"

using namespace loom;

void ItemGrid::setPicker(Node* grid, Node* up, Node* down) {
    grid_ = grid;
    up_ = up;
    down_ = down;
}

void ItemGrid::addCategory(Node* button, std::string basePath, Node* target) {
    categories_.push_back({button, std::move(basePath), target});
}

// The lower bound of 1 keeps flipUp's modulo from dividing by zero. Above 10 the addresses would
// collide: page 10 of category 0 and page 0 of category 1 are both 100.
void ItemGrid::setPaging(int pages, int slots) {
    // One digit each in the table's address.
    pages_ = std::clamp(pages, 1, 10);
    slots_ = std::clamp(slots, 1, 10);
}

bool ItemGrid::effectivelyVisible(const Node* node) {
    for (; node; node = node->parent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

void ItemGrid::setThumbnail(int category, int page, int slot, Sprite* thumbnail) {
    if (!thumbnail) return;
    int at = address(category, page, slot);
    thumbnail->setTag(at);
    thumbnails_[at] = thumbnail;
}

void ItemGrid::fillThumbnails(const std::function<std::string(int, int)>& smallImage,
                              const std::vector<Vec2>& slotPositions, int z, float scale) {
    if (!grid_) return;
    for (int c = 0; c < categories(); ++c) {
        // Restarts for each category and runs on across its pages: with 6 slots, page 1 slot 0 is
        // item 6, the same index thumbnailAt computes.
        int item = 0;
        for (int p = 0; p < pages_; ++p) {
            for (int s = 0; s < slots_; ++s, ++item) {
                Sprite* thumb = Sprite::create(smallImage(c, item));
                if (s < static_cast<int>(slotPositions.size())) thumb->setPosition(slotPositions[s]);
                thumb->setScale(scale);
                grid_->addChild(thumb, z);
                setThumbnail(c, p, s, thumb);
            }
        }
    }
}

Sprite* ItemGrid::thumbnail(int category, int page, int slot) const {
    auto it = thumbnails_.find(address(category, page, slot));
    return it == thumbnails_.end() ? nullptr : it->second;
}

Node* ItemGrid::categoryButton(int category) const {
    return category >= 0 && category < categories() ? categories_[category].button : nullptr;
}

Node* ItemGrid::target(int category) const {
    return category >= 0 && category < categories() ? categories_[category].target : nullptr;
}

void ItemGrid::hideAll() {
    for (auto& [where, thumb] : thumbnails_) thumb->setVisible(false);
}

void ItemGrid::gridFun() {
    hideAll();
    for (int s = 0; s < slots_; ++s) {
        if (Sprite* thumb = thumbnail(category_, page_, s)) thumb->setVisible(true);
        // Runs for each slot, filled or not, so a sound started before the grid is drawn is
        // stopped too.
        if (options_.stopEffectsPerSlot) frame_.stopAllEffect();
    }
}

void ItemGrid::gridFunOut() {
    // Hidden first, so that no thumbnail can be picked while "gridOut" is still playing.
    hideAll();
    if (!options_.outPlaysGridOut) {
        setPickerVisible(false);
    } else if (rootTimeline_) {
        rootTimeline_->play("gridOut", false);
    }
}

int ItemGrid::categoryAt(Vec2 at) const {
    for (int c = 0; c < categories(); ++c) {
        Node* button = categories_[c].button;
        if (!button || (options_.categoryNeedsVisible && !effectivelyVisible(button))) continue;
        if (frame_.boxInLayer(button).containsPoint(at)) return c;
    }
    return -1;
}

void ItemGrid::openCategory(int category) {
    // page_ is left alone, so the new category opens at the page the last one was on.
    category_ = category;
    everOpened_ = true;
    if (options_.categorySoundFirst) frame_.playEffect(options_.categorySound);
    if (options_.categoryPlaysGridIn && rootTimeline_) rootTimeline_->play("gridIn", false);
    if (options_.categoryShowsPicker) setPickerVisible(true);
    gridFun();
    // After the grid, which may stop every effect.
    if (!options_.categorySoundFirst) frame_.playEffect(options_.categorySound);
}

bool ItemGrid::arrowHit(Node* arrow, const Touch& touch) const {
    // The arrow's box is in its parent's space and the touch is in the picker's, so the two match
    // only for arrows that are direct children of grid_.
    return grid_ && arrow && effectivelyVisible(arrow) && effectivelyVisible(grid_) &&
           arrow->boundingBox().containsPoint(touch.locationIn(*grid_));
}

bool ItemGrid::flipUp(const Touch& touch) {
    if (!arrowHit(up_, touch)) return false;
    page_ = (page_ + 1) % pages_;
    gridFun();
    return true;
}

bool ItemGrid::flipDown(const Touch& touch) {
    if (!arrowHit(down_, touch)) return false;
    // Wraps the other way from flipUp: with 3 pages, 0 goes to 2 here, and 2 goes to 0 there.
    page_ = page_ - 1 < 0 ? pages_ - 1 : page_ - 1;
    gridFun();
    return true;
}

ItemGrid::Pick ItemGrid::thumbnailAt(const Touch& touch) const {
    if (!grid_ || !effectivelyVisible(grid_)) return {};
    Vec2 inGrid = touch.locationIn(*grid_);
    for (int p = 0; p < pages_; ++p) {
        for (int s = 0; s < slots_; ++s) {
            // Each page is tried, because visibility and not page_ decides: the index follows the
            // page drawn even if setPage was called since. With 6 slots, page 1 slot 2 gives 8.
            Sprite* thumb = thumbnail(category_, p, s);
            if (thumb && thumb->isVisible() && thumb->boundingBox().containsPoint(inGrid)) {
                return Pick{thumb, p * slots_ + s};
            }
        }
    }
    return {};
}

std::string ItemGrid::imageFor(int category, int index) const {
    if (category < 0 || category >= categories()) return {};
    return categories_[category].basePath + std::to_string(index) + ".png";
}

void ItemGrid::pick(const Pick& picked) {
    if (!picked) return;
    if (options_.pickSpeaks) {
        frame_.playEffect("sounds/jewelry-making/speaking/" + std::to_string(Random::next() % 8) + ".mp3");
    } else {
        frame_.playEffect("selectitem.mp3");
    }
    if (options_.pickClicks) frame_.playEffect("pick.mp3");
    // Comes before the grid closes, so the level still finds the picked thumbnail visible.
    frame_.itemPicked(category_, picked);
    if (options_.pickClosesGrid) gridFunOut();
}

ItemGrid::Touched ItemGrid::touch(const Touch& touch, Vec2 at) {
    if (int c = categoryAt(at); c >= 0) {
        openCategory(c);
        return Touched::Category;
    }
    // The || stops at the first hit, so one touch never flips both ways.
    if (flipUp(touch) || flipDown(touch)) return Touched::Arrow;
    if (Pick picked = thumbnailAt(touch)) {
        pick(picked);
        return Touched::Item;
    }
    return Touched::Nothing;
}

void ItemGrid::setPickerVisible(bool on) {
    if (grid_) grid_->setVisible(on);
}

void ItemGrid::setCategoryButtonsVisible(bool on) {
    for (Category& c : categories_) {
        if (c.button) c.button->setVisible(on);
    }
}
