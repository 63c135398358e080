/*
 * Draws the part of an image that a percentage selects, and animates that percentage. The
 * midpoint, change rate and percentage give a span on each axis, visibleRect scales the spans to
 * the content size, and draw turns the result into a quad with the matching piece of texture. The
 * setters clamp their input, which keeps the spans inside the image.
 */
#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/draw_list.h"

namespace loom {

namespace {

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The shown span [min, max] of one axis (0..1): `share` of the axis, placed so that
// it grows away from the midpoint.
void span(float mid, float rate, float fraction, float& lo, float& hi) {
    // Rate 0 gives a share of 1 whatever the fraction, and rate 1 gives the fraction itself. With
    // mid 0.5, rate 1 and fraction 0.4 the share is 0.4, lo is 0.3 and hi is 0.7; with mid 1 the
    // span is 0.6 to 1.
    float share = (1.0f - rate) + fraction * rate;
    lo = mid * (1.0f - share);
    hi = lo + share;
}

}  // namespace

ProgressBar::ProgressBar() { setAnchor({0.5f, 0.5f}); }

ProgressBar::~ProgressBar() {
    if (texture_) texture_->release();
}

ProgressBar* ProgressBar::create(std::string_view file) {
    auto* bar = make<ProgressBar>();
    bar->setTexture(TextureCache::instance().load(file));
    return bar;
}

void ProgressBar::setTexture(Texture* texture) {
    // Retained before the old one is released: if the same texture is set again and the bar holds
    // its last reference, the other order would destroy it.
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    setContentSize(texture_ ? texture_->size() : Size{});
}

void ProgressBar::setMidpoint(Vec2 midpoint) { midpoint_ = {unit(midpoint.x), unit(midpoint.y)}; }

void ProgressBar::setChangeRate(Vec2 rate) { rate_ = {unit(rate.x), unit(rate.y)}; }

void ProgressBar::setPercentage(float percent) { percent_ = std::clamp(percent, 0.0f, 100.0f); }

Rect ProgressBar::visibleRect() const {
    float f = percent_ / 100.0f;
    float x0, x1, y0, y1;
    span(midpoint_.x, rate_.x, f, x0, x1);
    span(midpoint_.y, rate_.y, f, y0, y1);
    Size s = contentSize();
    return {x0 * s.width, y0 * s.height, (x1 - x0) * s.width, (y1 - y0) * s.height};
}

void ProgressBar::draw(DrawList& list, const Affine& world, float opacity) {
    Rect shown = visibleRect();
    // A bar without a size has nothing to show and leaves here, ahead of the divisions by width
    // and height.
    if (!texture_ || opacity <= 0.0f || shown.empty()) return;
    Size s = contentSize();
    Quad q;
    q.corners[0] = world.apply({shown.minX(), shown.minY()});
    q.corners[1] = world.apply({shown.maxX(), shown.minY()});
    q.corners[2] = world.apply({shown.maxX(), shown.maxY()});
    q.corners[3] = world.apply({shown.minX(), shown.maxY()});
    q.texture = texture_;
    // Texture rows run top to bottom: the top of the shown part is nearest row 0.
    float sx = static_cast<float>(texture_->width()) / s.width;
    float sy = static_cast<float>(texture_->height()) / s.height;
    // For a height of 100 with the lowest 30 shown and sy 1, the source starts at row 70 and is 30
    // rows high.
    q.source = {shown.minX() * sx, (s.height - shown.maxY()) * sy, shown.size.width * sx, shown.size.height * sy};
    Color3 c = color();
    q.color = {c.r, c.g, c.b, static_cast<uint8_t>(std::lround(opacity * 255.0f))};
    q.globalZ = globalZOrder();
    list.add(q);
}

// --- FillTo ----------------------------------------------------------------------

void FillTo::start(Node* target) {
    TimedAction::start(target);
    bar_ = dynamic_cast<ProgressBar*>(target);
    if (!bar_) log::warning("a progress fill was run on a node that is not a progress bar");
    // Read at the start and not at construction, so the fill begins from whatever the bar shows by
    // then.
    from_ = bar_ ? bar_->percentage() : 0.0f;
}

void FillTo::update(double t) {
    // From 20 to 80, t = 0.5 gives 50. setPercentage clamps, so a target outside 0..100 stops at
    // the limit.
    if (bar_) bar_->setPercentage(static_cast<float>(from_ + (to_ - from_) * t));
}

}  // namespace loom
