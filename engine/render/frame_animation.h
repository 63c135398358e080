#pragma once
// Frame animation: shows a list of images one after the other on a sprite, each for
// `delay` seconds, the whole list `loops` times (frames x delay x loops seconds). A frame
// is set when its time is reached; the last one stays when the animation ends.

#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/object.h"

namespace loom {

class Texture;

class Animate : public TimedAction {
public:
    // Images by file name, loaded through the texture cache now; a missing one is a gap
    // that keeps the frame before it showing.
    Animate(const std::vector<std::string>& files, double delay, unsigned loops = 1);
    // Images already loaded (a named factory: a braced list of two names would fit both).
    static Animate* fromTextures(const std::vector<Texture*>& frames, double delay, unsigned loops = 1);

    void start(Node* target) override;
    void update(double t) override;

    size_t frameCount() const { return frames_.size(); }
    unsigned loops() const { return loops_; }
    // Index of the frame shown last, -1 before the first.
    int shownFrame() const { return shown_; }

private:
    Animate(double delay, unsigned loops, std::vector<Ref<Texture>> frames);

    // The frames are held here, so emptying the cache cannot take them away mid-play.
    std::vector<Ref<Texture>> frames_;
    double delay_;
    unsigned loops_;
    int shown_ = -1;
    long long shownStep_ = -1;
};

}  // namespace loom
