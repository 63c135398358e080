#pragma once
// A node tree's timeline: named animations over keyframe tracks, played on the node
// it runs on (tracks find their nodes among that node's descendants by name).
//
// A timeline is an action: `node->run(timeline)` attaches it, the scheduler
// advances it while the node is part of the running scene, and stopActions on the
// node detaches it. Playing, pausing and going to a frame may come before it runs;
// keyframes are applied once it is attached. See FORMAT.md for the frame rules.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/actions/action.h"
#include "engine/nodetree/tree_document.h"

namespace loom {

class Timeline : public Action {
public:
    using Finished = std::function<void(const std::string& animation)>;

    // From a node-tree file (the same parsed copy its nodes come from). A missing or
    // broken file gives a timeline without animations.
    static Timeline* create(std::string_view file);
    static Timeline* createFromString(std::string_view text, std::string_view nameForLogs = "<text>");
    explicit Timeline(std::shared_ptr<const TreeDocument> doc);

    // Starts the named animation at its first frame, replacing the one playing. An
    // unknown name is a recorded miss and leaves nothing playing.
    void play(std::string_view name, bool loop);
    // Keeps the current frame; resume goes on from it.
    void pause();
    void resume();
    // Shows `frame` and stops there. The current animation stays (resume continues it)
    // when the frame lies inside it; otherwise no animation is current.
    void gotoFrameAndPause(int frame);

    int currentFrame() const { return frame_; }
    bool isPlaying() const { return playing_; }
    bool hasAnimation(std::string_view name) const;
    // The current animation's name, empty when there is none.
    std::string currentAnimation() const;
    bool isLooping() const { return loop_; }
    double frameRate() const { return doc_->timeline.fps; }
    const std::string& file() const { return doc_->file; }
    std::vector<std::string> animationNames() const;

    // Called when an animation played once reaches its last frame (not for loops, not
    // when replaced or stopped before). The callback may play another animation.
    void setOnFinished(Finished callback) { onFinished_ = std::move(callback); }

    // --- action ---------------------------------------------------------------------
    void start(Node* target) override;
    double step(double dt) override;
    void stop() override;
    double duration() const override;

private:
    struct BoundTrack {
        const Track* track;
        Weak<Node> node;
        // Index of the key last applied as a held value; -1 for none.
        int heldKey = -1;
    };

    void bind(Node* target);
    void resolveTracks(Node* target);
    void traceStart();
    void showFrame(int frame, bool force);
    void applyTrack(BoundTrack& bound, int frame);
    void advance(double frames);
    void finish();
    // Frames [first, last] the current animation covers (the whole timeline without one).
    int rangeStart() const;
    int rangeEnd() const;

    std::shared_ptr<const TreeDocument> doc_;
    std::vector<BoundTrack> bound_;
    Weak<Node> node_;
    const AnimationSpec* animation_ = nullptr;
    bool loop_ = false;
    bool playing_ = false;
    bool finished_ = false;
    bool tracePending_ = false;
    // A frame was chosen (played or gone to): attaching shows it.
    bool placed_ = false;
    int frame_ = 0;
    // Frames since the animation's first frame, fractions kept.
    double position_ = 0.0;
    Finished onFinished_;
};

}  // namespace loom
