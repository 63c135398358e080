#pragma once
// The scene graph's node: transform, anchor, size, z-orders, name and tag, children,
// colour and opacity, and the actions that run on it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace loom {

class Action;
class DrawList;
class Scene;

class Node : public Object {
public:
    Node();
    ~Node() override;

    // --- geometry ---------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition({x, y}); }
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    Vec2 position() const { return position_; }

    void setAnchor(Vec2 a);
    Vec2 anchor() const { return anchor_; }
    Vec2 anchorInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }

    virtual void setContentSize(Size s);
    Size contentSize() const { return size_; }

    void setScale(float s);
    void setScaleX(float s);
    void setScaleY(float s);
    float scale() const { return scaleX_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }

    // Degrees, clockwise.
    void setRotation(float degrees);
    float rotation() const { return rotation_; }

    // Layers and scenes are placed by their lower-left corner whatever their anchor;
    // they still scale and rotate about the anchor.
    void setPlacedByCorner(bool on);
    bool placedByCorner() const { return placedByCorner_; }

    // --- look -----------------------------------------------------------------
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t opacity() const { return opacity_; }
    virtual void setColor(Color3 c) { color_ = c; }
    Color3 color() const { return color_; }

    // --- ordering and identity ----------------------------------------------
    void setLocalZOrder(int z);
    int localZOrder() const { return localZ_; }
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float globalZOrder() const { return globalZ_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }
    // Order in which nodes were added; ties in z-order keep it.
    unsigned long long arrival() const { return arrival_; }

    // --- tree -------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, std::string name);
    // Removes the child; with `cleanup` its actions (and its descendants') stop.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    Node* parent() const { return parent_; }
    // Children sorted by local z-order, then by the order they were added.
    const std::vector<Node*>& children() const;
    size_t childCount() const { return children_.size(); }

    Node* childByName(std::string_view name) const;
    Node* childByTag(int tag) const;
    // A descendant by a path of names ("bg/clock"); null when any step is missing.
    Node* findPath(std::string_view path) const;
    // The same, but a miss is logged and recorded for the asset check.
    Node* nodeAt(std::string_view path) const;
    // The first node, depth-first from here (this node included), with this name.
    Node* findDescendant(std::string_view name) const;

    // The scene this node is part of, or null.
    Scene* scene() const;

    // --- transforms ---------------------------------------------------------
    const Affine& nodeToParent() const;
    Affine nodeToWorld() const;
    Affine worldToNode() const;
    Vec2 toNodeSpace(Vec2 world) const { return worldToNode().apply(world); }
    Vec2 toWorldSpace(Vec2 local) const { return nodeToWorld().apply(local); }
    // Box of (0, 0, width, height) under the node-to-parent transform, in the parent's space.
    Rect boundingBox() const;

    // --- actions ----------------------------------------------------------------
    // Runs `action` on this node; returns it. Actions given before the node is part of
    // the running scene wait until it is.
    Action* run(Action* action);
    void stopActions();
    void stopAction(Action* action);
    void stopActionTagged(int tag);
    Action* actionTagged(int tag) const;
    size_t runningActionCount() const;
    // Freezes or thaws the node's actions and updates (this node only).
    void pauseActions();
    void resumeActions();
    // Paused by pauseActions or as part of a paused tree.
    bool actionsPaused() const { return paused_ || treePaused_; }

    // --- life cycle -------------------------------------------------------------
    bool isRunning() const { return running_; }
    bool entryFinished() const { return entryFinished_; }
    virtual void onEnter();
    virtual void onEntryFinished();
    virtual void onExit();
    // Stops the actions and updates of this node and its descendants.
    void cleanup();
    // Pauses or resumes this node and every descendant (the scene fading out); nodes
    // added to a paused tree are paused too. Separate from pauseActions, which it
    // neither sets nor clears.
    void setTreePaused(bool paused);
    bool treePaused() const { return treePaused_; }

    // --- drawing ------------------------------------------------------------------
    // Adds what this node shows (not its children) to the list, with the node's world
    // transform and the opacity cascaded from its parents (0..1).
    virtual void draw(DrawList& list, const Affine& world, float opacity);
    // Walks the visible subtree in draw order and calls draw on each node.
    void visit(DrawList& list, const Affine& parentWorld, float parentOpacity);

    // A readable type name for logs and traces ("GamePlaySceneWakeUp").
    std::string typeName() const;

protected:
    void markTransformDirty() { transformDirty_ = true; }

private:
    void insertChild(Node* child, int localZ);
    void sortChildren() const;

    // The flags the scheduler reads every frame sit beside the position actions write.
    bool running_ = false;
    bool entryFinished_ = false;
    bool paused_ = false;
    bool treePaused_ = false;

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool placedByCorner_ = false;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3 color_;

    int localZ_ = 0;
    float globalZ_ = 0.0f;
    int tag_ = -1;
    std::string name_;
    unsigned long long arrival_ = 0;

    Node* parent_ = nullptr;
    mutable std::vector<Node*> children_;
    mutable bool childrenDirty_ = false;

    mutable Affine transform_;
    mutable bool transformDirty_ = true;
};

constexpr int kNoTag = -1;

}  // namespace loom
