/*
 * Plays a list of textures on a sprite by turning the action's progress into a count of frame
 * steps over all loops. update touches the sprite only when that step changes.
 */
#include "engine/render/frame_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace loom {

namespace {
double lengthOf(size_t frames, double delay, unsigned loops) {
    return static_cast<double>(frames) * std::max(0.0, delay) * loops;
}
}  // namespace

Animate::Animate(const std::vector<std::string>& files, double delay, unsigned loops)
    : TimedAction(lengthOf(files.size(), delay, loops)), delay_(std::max(0.0, delay)), loops_(loops) {
    frames_.reserve(files.size());
    for (const std::string& f : files) frames_.emplace_back(TextureCache::instance().load(f));
}

Animate::Animate(double delay, unsigned loops, std::vector<Ref<Texture>> frames)
    : TimedAction(lengthOf(frames.size(), delay, loops)),
      frames_(std::move(frames)),
      delay_(std::max(0.0, delay)),
      loops_(loops) {}

Animate* Animate::fromTextures(const std::vector<Texture*>& frames, double delay, unsigned loops) {
    return new Animate(delay, loops, std::vector<Ref<Texture>>(frames.begin(), frames.end()));
}

void Animate::start(Node* target) {
    TimedAction::start(target);
    shown_ = -1;
    // Forgetting the last step makes the first update after a restart set its frame again.
    shownStep_ = -1;
}

void Animate::update(double t) {
    if (frames_.empty() || loops_ == 0) return;
    auto steps = static_cast<long long>(frames_.size()) * loops_;
    // Which frame's time has been reached; the last one holds at the end.
    long long step = steps - 1;
    if (t < 1.0 && delay_ > 0.0) {
        // With 3 frames, 0.1 s and 2 loops, t = 0.5 is 0.3 s, so step 3: the first frame of the
        // second loop. The epsilon keeps rounding from showing a frame late.
        auto reached = static_cast<long long>(std::floor((t * duration_ + kTimeEpsilon) / delay_));
        step = std::min(steps - 1, reached);
    }
    if (step == shownStep_) return;
    shownStep_ = step;
    shown_ = static_cast<int>(step % static_cast<long long>(frames_.size()));
    auto* sprite = dynamic_cast<Sprite*>(target_);
    Texture* frame = frames_[static_cast<size_t>(shown_)].get();
    // A missing image or a target that is not a sprite changes nothing, though the step still
    // counts as shown.
    if (sprite && frame) sprite->setTexture(frame);
}

}  // namespace loom
