/*
 * Plays keyframe animations on the node the timeline is attached to. Choosing an animation or
 * frame sets the current frame, and each step converts elapsed time into a frame position; both
 * end in showFrame, which applies the frame to the bound tracks. Tracks are matched to nodes when
 * the timeline starts on a target and hold them weakly, so a node may disappear in between. A
 * frame chosen before that is remembered and shown on attaching. Pointers to animations and tracks
 * point into the shared document, which the timeline holds for its whole life.
 */
#include "engine/nodetree/timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/trace.h"
#include "engine/nodetree/node_tree.h"
#include "engine/render/sprite.h"

namespace loom {

namespace {

// Frame positions are sums of float frame times: 1.9999999 frames count as 2.
constexpr double kFrameEpsilon = 1e-6;

int wholeFrames(double position) { return static_cast<int>(std::floor(position + kFrameEpsilon)); }

// Clamped before the cast, as a value outside 0-255 would not fit the byte. 254.6 gives 255.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

// A track's node: the file's root name stands for the node the timeline runs on (the
// game may have renamed it); a path walks children from there; a name is searched for.
Node* trackNode(Node* target, const std::string& key, const std::string& rootName) {
    // The slash test comes first, so a key with a slash is treated as a path even if it equals the
    // root's name. Null means that no node was found.
    if (key.find('/') != std::string::npos) return target->findPath(key);
    if (!rootName.empty() && key == rootName) return target;
    return target->findDescendant(key);
}

void setValue(Node* node, TrackProperty property, const std::array<float, 3>& v) {
    switch (property) {
        case TrackProperty::Position: node->setPosition(v[0], v[1]); break;
        case TrackProperty::Scale:
            node->setScaleX(v[0]);
            node->setScaleY(v[1]);
            break;
        case TrackProperty::Rotation: node->setRotation(v[0]); break;
        case TrackProperty::Opacity: node->setOpacity(toByte(v[0])); break;
        // Visibility is stored as 1 or 0, so the halfway point separates the two.
        case TrackProperty::Visible: node->setVisible(v[0] > 0.5f); break;
        case TrackProperty::Color: node->setColor({toByte(v[0]), toByte(v[1]), toByte(v[2])}); break;
        case TrackProperty::Texture: break;
    }
}

// A texture is a name and not numbers, so it bypasses setValue.
void setKey(Node* node, TrackProperty property, const Keyframe& key) {
    if (property != TrackProperty::Texture) {
        setValue(node, property, key.value);
    } else if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        sprite->setTexture(key.texture);
    }
}

// Linear blend by frame number: with keys 0 at frame 10 and 100 at frame 20, frame 13 gives t =
// 0.3 and the value 30. The keys must lie on different frames or the division fails; applyTrack
// ensures this by calling with `frame` strictly between them.
void setBetween(Node* node, TrackProperty property, const Keyframe& a, const Keyframe& b, int frame) {
    double t = static_cast<double>(frame - a.frame) / static_cast<double>(b.frame - a.frame);
    std::array<float, 3> v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(a.value[i] + (b.value[i] - a.value[i]) * t);
    setValue(node, property, v);
}

}  // namespace

Timeline* Timeline::create(std::string_view file) { return new Timeline(NodeTree::document(file)); }

Timeline* Timeline::createFromString(std::string_view text, std::string_view nameForLogs) {
    return new Timeline(parseTreeDocument(text, nameForLogs));
}

Timeline::Timeline(std::shared_ptr<const TreeDocument> doc) : doc_(std::move(doc)) {
    // The other methods use doc_ without checking it, so a null document is replaced by an empty
    // one.
    if (!doc_) doc_ = std::make_shared<TreeDocument>();
}

bool Timeline::hasAnimation(std::string_view name) const { return doc_->timeline.animation(name) != nullptr; }

std::string Timeline::currentAnimation() const { return animation_ ? animation_->name : std::string(); }

std::vector<std::string> Timeline::animationNames() const {
    std::vector<std::string> names;
    for (const AnimationSpec& a : doc_->timeline.animations) names.push_back(a.name);
    return names;
}

// No length of its own: the timeline stays usable after an animation finishes, and play can start
// another on it.
double Timeline::duration() const { return std::numeric_limits<double>::infinity(); }

// Together with rangeEnd this decides which keys applyTrack may use, so animation_ has to be up to
// date before a frame is shown.
int Timeline::rangeStart() const { return animation_ ? animation_->start : 0; }
int Timeline::rangeEnd() const { return animation_ ? animation_->end : doc_->timeline.lastFrame; }

// --- playing ------------------------------------------------------------------------

void Timeline::play(std::string_view name, bool loop) {
    const AnimationSpec* a = doc_->timeline.animation(name);
    if (!a) {
        // After an unknown name the frame already shown stays on the nodes; with no current
        // animation, resume does nothing.
        playing_ = false;
        animation_ = nullptr;
        tracePending_ = false;
        Diagnostics::recordMiss(MissKind::Animation, doc_->file + ":" + std::string(name));
        return;
    }
    animation_ = a;
    loop_ = loop;
    playing_ = true;
    finished_ = false;
    placed_ = true;
    position_ = 0.0;
    tracePending_ = true;
    // When not attached yet, the trace stays pending and bind emits it.
    if (node_) traceStart();
    // Forced, so that restarting on the frame already shown sets its keys again.
    showFrame(a->start, true);
}

void Timeline::pause() { playing_ = false; }

void Timeline::resume() {
    // A finished animation does not resume; it takes play, or gotoFrameAndPause to a frame inside
    // it, to make it run again.
    if (animation_ && !finished_) playing_ = true;
}

void Timeline::gotoFrameAndPause(int frame) {
    frame = std::clamp(frame, 0, kMaxTimelineFrame);
    playing_ = false;
    placed_ = true;
    // Decided before showFrame, because it changes the range of usable keys. With an animation
    // over [10, 20], frame 15 keeps it and sets position_ to 5, while frame 25 drops it and the
    // whole timeline's keys apply.
    if (animation_ && (frame < animation_->start || frame > animation_->end)) {
        animation_ = nullptr;
        tracePending_ = false;
    }
    finished_ = false;
    if (animation_) position_ = frame - animation_->start;
    showFrame(frame, true);
}

void Timeline::traceStart() {
    // Cleared even when tracing is off, so enabling it later does not report an old start.
    tracePending_ = false;
    if (!Trace::enabled() || !animation_) return;
    Node* node = node_.get();
    Trace::event("anim")
        .str("file", doc_->file)
        .str("node", node ? node->name() : std::string())
        .str("name", animation_->name)
        .boolean("loop", loop_)
        .emit();
}

// --- stepping -----------------------------------------------------------------------

double Timeline::step(double dt) {
    if (stopped_ || !playing_ || !animation_) return 0.0;
    // Time becomes frames here: at 60 fps, a dt of 0.5 advances 30 frames.
    advance(dt * doc_->timeline.fps);
    return 0.0;
}

void Timeline::advance(double frames) {
    // Capped so that a wild time step cannot push the position past what an int holds.
    position_ = std::min(position_ + std::max(0.0, frames), 4.0 * kMaxTimelineFrame);
    // The distance from first to last frame, one less than the number of frames: [10, 20] has
    // length 10 and 11 frames.
    int length = animation_->end - animation_->start;
    int whole = wholeFrames(position_);
    if (!loop_) {
        if (whole < length) {
            showFrame(animation_->start + whole, false);
            return;
        }
        // The last frame is applied before finish runs, so the callback sees the final state. A
        // large step lands exactly on the end, and a one-frame animation such as [5, 5] finishes
        // on its first step.
        position_ = length;
        showFrame(animation_->end, false);
        finish();
        return;
    }
    // A loop shows every frame from first to last, then the first again.
    int period = length + 1;
    if (whole >= period) {
        // Removes whole rounds and keeps the fraction. Over [10, 20] the period is 11, so position
        // 23.5 becomes 1.5 and frame 11 is shown. The epsilon can leave the position a hair below
        // zero, which the max below catches.
        position_ -= period * std::floor((position_ + kFrameEpsilon) / period);
        whole = std::max(0, wholeFrames(position_));
    }
    showFrame(animation_->start + whole, false);
}

void Timeline::finish() {
    // The state is settled before the callback, since play called from inside it must not be
    // overwritten afterwards. The name passed stays valid even then, because it belongs to the
    // document that `hold` keeps alive through this object.
    playing_ = false;
    finished_ = true;
    if (!onFinished_) return;
    // The callback may drop the last other reference, or replace itself.
    Ref<Timeline> hold(this);
    Finished callback = onFinished_;
    callback(animation_->name);
}

// --- applying keyframes -------------------------------------------------------------

void Timeline::showFrame(int frame, bool force) {
    // Steps that stay within one frame change nothing.
    if (!force && frame == frame_) return;
    frame_ = frame;
    if (force) {
        // Forgetting the held keys makes applyTrack set them again.
        for (BoundTrack& b : bound_) b.heldKey = -1;
    }
    for (BoundTrack& b : bound_) applyTrack(b, frame);
}

// An animation uses the keys inside its own frames only: before its first key a track
// leaves its property alone, between two keys a linear track blends them on every
// frame, and a key's value is set once when its frame is reached, so code may change
// the property afterwards.
void Timeline::applyTrack(BoundTrack& bound, int frame) {
    Node* node = bound.node.get();
    if (!node) return;
    const std::vector<Keyframe>& keys = bound.track->keys;
    auto byFrame = [](const Keyframe& k, int f) { return k.frame < f; };
    // lo and hi bound the keys inside the range, and next is the first one after `frame`. With
    // keys at 0, 10, 20 and 30 and an animation over [10, 20], frame 15 gives lo at 10, hi at 30
    // and next at 20. The searches rely on keys sorted by frame.
    auto lo = std::lower_bound(keys.begin(), keys.end(), rangeStart(), byFrame);
    auto hi = std::upper_bound(lo, keys.end(), rangeEnd(), [](int f, const Keyframe& k) { return f < k.frame; });
    auto next = std::upper_bound(lo, hi, frame, [](int f, const Keyframe& k) { return f < k.frame; });
    if (next == lo) {
        bound.heldKey = -1;
        return;
    }
    // The last key at or before `frame`; of several on the same frame, the last one counts.
    auto at = next - 1;
    // Exactly on a key, or past the last usable one, the value is held instead of blended.
    if (bound.track->linear && next != hi && at->frame < frame) {
        setBetween(node, bound.track->property, *at, *next, frame);
        // The blend has overwritten the held value. Without this reset, a loop with keys at 0 and
        // 10 that jumps from frame 5 back to 0 would take key 0 as still applied and skip it.
        bound.heldKey = -1;
        return;
    }
    int index = static_cast<int>(at - keys.begin());
    if (index == bound.heldKey) return;
    bound.heldKey = index;
    setKey(node, bound.track->property, *at);
}

// --- attaching ----------------------------------------------------------------------

void Timeline::start(Node* target) {
    Action::start(target);
    bind(target);
}

void Timeline::stop() {
    Action::stop();
    // The current animation, position and chosen frame survive, so a later start shows the same
    // frame; playing goes on after resume or play.
    playing_ = false;
    node_ = Weak<Node>();
    bound_.clear();
}

void Timeline::bind(Node* target) {
    node_ = target;
    // Tracks are resolved before showFrame, which works through bound_, and node_ is set before
    // traceStart, which reads its name.
    resolveTracks(target);
    if (tracePending_) traceStart();
    if (placed_) showFrame(frame_, true);
}

void Timeline::resolveTracks(Node* target) {
    bound_.clear();
    if (!target) return;
    const std::string rootName = doc_->root ? doc_->root->name : std::string();
    // A node with several tracks is recorded as missing once.
    std::set<std::string> missing;
    for (const Track& track : doc_->timeline.tracks) {
        Node* node = trackNode(target, track.node, rootName);
        if (!node) {
            if (missing.insert(track.node).second) Diagnostics::recordMiss(MissKind::Node, file() + ":" + track.node);
        } else if (track.property == TrackProperty::Texture && !dynamic_cast<Sprite*>(node)) {
            log::warning("%s: '%s' is not a sprite; its texture track is ignored", file().c_str(), track.node.c_str());
        } else {
            // The pointer stays valid because the document is const and held by doc_.
            bound_.push_back({&track, Weak<Node>(node), -1});
        }
    }
}

}  // namespace loom
