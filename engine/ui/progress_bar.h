#pragma once
// A bar that shows part of its image: the loading bar of the interstitial overlay.
//
// The midpoint (0..1 in each axis) is where the bar grows from: (0, 0.5) grows left
// to right, (1, 0.5) right to left, (0.5, 0.5) outwards from the middle. The change
// rate says which axes follow the percentage: (1, 0) changes the width only, the
// height stays whole. At 0 % with a rate of 1 on an axis nothing is drawn.

#include <string_view>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "engine/render/texture.h"

namespace loom {

class ProgressBar : public Node {
public:
    ProgressBar();
    ~ProgressBar() override;
    // A bar showing the image file (through the cache); a missing file draws nothing.
    static ProgressBar* create(std::string_view file);

    // The content size becomes the image's size.
    void setTexture(Texture* texture);
    Texture* texture() const { return texture_; }

    void setMidpoint(Vec2 midpoint);
    Vec2 midpoint() const { return midpoint_; }
    void setChangeRate(Vec2 rate);
    Vec2 changeRate() const { return rate_; }
    // Clamped to 0..100.
    void setPercentage(float percent);
    float percentage() const { return percent_; }

    // The drawn part of (0, 0, width, height), in the bar's own space.
    Rect visibleRect() const;

    void draw(DrawList& list, const Affine& world, float opacity) override;

private:
    Texture* texture_ = nullptr;
    Vec2 midpoint_{0.0f, 0.5f};
    Vec2 rate_{1.0f, 0.0f};
    float percent_ = 0.0f;
};

// Fills (or empties) a progress bar from its current percentage to `percent` over
// `duration` seconds. On anything but a progress bar it does nothing.
class FillTo : public TimedAction {
public:
    FillTo(double duration, float percent) : TimedAction(duration), to_(percent) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    ProgressBar* bar_ = nullptr;
    float from_ = 0.0f;
    float to_;
};

}  // namespace loom
