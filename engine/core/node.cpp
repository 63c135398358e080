/*
 * Keeps a tree of reference-counted nodes and derives their placement, drawing order and life
 * cycle from it. A parent holds one reference to each child, while the child's parent pointer owns
 * nothing. Setters only mark cached state as stale; the transform and the child order are rebuilt
 * when next read. Entry, entry-finished and exit calls run from parent to children, and a node
 * added to a running parent catches up at once. Actions and updates live in the Scheduler, keyed
 * by node, so cleanup and destruction have to reach it.
 */
#include "engine/core/node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"

namespace loom {

namespace {
// Shared by all nodes and raised on each insertion, so a node removed and added again sorts after
// its equals.
unsigned long long g_arrival = 0;
constexpr double kPi = 3.14159265358979323846;

// Exact for quarter turns, so a node turned by 90 degrees keeps an exact box.
void sinCosDegrees(float degrees, float& s, float& c) {
    // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 on the next line, while
    // 450 becomes 90. Both then reach the exact cases.
    double turn = std::fmod(static_cast<double>(degrees), 360.0);
    if (turn < 0.0) turn += 360.0;
    if (turn == 0.0) { s = 0.0f; c = 1.0f; return; }
    if (turn == 90.0) { s = 1.0f; c = 0.0f; return; }
    if (turn == 180.0) { s = 0.0f; c = -1.0f; return; }
    if (turn == 270.0) { s = -1.0f; c = 0.0f; return; }
    double rad = turn * kPi / 180.0;
    s = static_cast<float>(std::sin(rad));
    c = static_cast<float>(std::cos(rad));
}
}  // namespace

Node::Node() = default;

// Children get neither onExit nor cleanup here. Their parent pointer is cleared before the release
// because a child that someone else retains outlives this node and would otherwise point at freed
// memory.
Node::~Node() {
    Scheduler::instance().forgetTarget(this);
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
}

// Only this node's own matrix goes stale. Descendants need no marking, since nodeToWorld and visit
// combine the matrices afresh on each call.
void Node::setPosition(Vec2 p) {
    position_ = p;
    markTransformDirty();
}

void Node::setAnchor(Vec2 a) {
    anchor_ = a;
    markTransformDirty();
}

// Size feeds the transform through the anchor, which is stored as a fraction of it.
void Node::setContentSize(Size s) {
    size_ = s;
    markTransformDirty();
}

void Node::setScale(float s) {
    scaleX_ = scaleY_ = s;
    markTransformDirty();
}

void Node::setScaleX(float s) {
    scaleX_ = s;
    markTransformDirty();
}

void Node::setScaleY(float s) {
    scaleY_ = s;
    markTransformDirty();
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    markTransformDirty();
}

void Node::setPlacedByCorner(bool on) {
    placedByCorner_ = on;
    markTransformDirty();
}

// The sort key belongs to the child but the sorted list to the parent, so the parent is marked;
// sorting waits until children() is next called.
void Node::setLocalZOrder(int z) {
    localZ_ = z;
    if (parent_) parent_->childrenDirty_ = true;
}

// --- tree ----------------------------------------------------------------------

void Node::insertChild(Node* child, int localZ) {
    if (!child || child == this) return;
    if (child->parent_) {
        log::warning("addChild: node '%s' already has a parent", child->name_.c_str());
        return;
    }
    child->retain();
    child->parent_ = this;
    child->localZ_ = localZ;
    child->arrival_ = ++g_arrival;
    children_.push_back(child);
    childrenDirty_ = true;
    // A node added to the scene fading out stands still with the rest of it.
    if (treePaused_ != child->treePaused_) child->setTreePaused(treePaused_);
    // Under a parent that has entered but not finished its entry, the child only enters now and
    // gets onEntryFinished later with the parent. Under a parent that is not running, both calls
    // wait.
    if (running_) {
        child->onEnter();
        if (entryFinished_) child->onEntryFinished();
    }
}

void Node::addChild(Node* child) {
    if (child) insertChild(child, child->localZ_);
}

void Node::addChild(Node* child, int localZ) { insertChild(child, localZ); }

void Node::addChild(Node* child, int localZ, int tag) {
    if (!child) return;
    child->tag_ = tag;
    insertChild(child, localZ);
}

void Node::addChild(Node* child, int localZ, std::string name) {
    if (!child) return;
    child->name_ = std::move(name);
    insertChild(child, localZ);
}

// The child leaves the list before its exit runs, yet parent() still answers during onExit and
// cleanup. The release gives back the reference taken in insertChild. A null or foreign child is
// not found and changes nothing.
void Node::removeChild(Node* child, bool cleanupChild) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    // Keep the child alive through its exit even if this was the last reference.
    Ref<Node> hold(child);
    children_.erase(it);
    if (child->running_) child->onExit();
    if (cleanupChild) child->cleanup();
    child->parent_ = nullptr;
    child->release();
}

// The parent's reference may be the last one, so this node can be gone when the call returns.
void Node::removeFromParent(bool cleanupSelf) {
    if (parent_) parent_->removeChild(this, cleanupSelf);
}

void Node::removeAllChildren(bool cleanupChildren) {
    std::vector<Node*> old;
    // Emptying the list first means that children added by an exit handler go into a fresh list
    // and survive this call.
    old.swap(children_);
    for (Node* child : old) {
        if (child->running_) child->onExit();
        if (cleanupChildren) child->cleanup();
        child->parent_ = nullptr;
        child->release();
    }
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

// Returns the live list, not a copy. Adding or removing children, or a re-sort, disturbs a loop
// over it, which is why the life-cycle methods copy it first.
const std::vector<Node*>& Node::children() const {
    sortChildren();
    return children_;
}

// With duplicate names the first in drawing order wins, so the lowest z-order, then the earliest
// added.
Node* Node::childByName(std::string_view name) const {
    for (Node* c : children()) {
        if (c->name_ == name) return c;
    }
    return nullptr;
}

Node* Node::childByTag(int tag) const {
    for (Node* c : children()) {
        if (c->tag_ == tag) return c;
    }
    return nullptr;
}

Node* Node::findPath(std::string_view path) const {
    const Node* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        // Empty steps are skipped, so "/bg//clock" finds the same node as "bg/clock", and an empty
        // path gives this node itself. A missing step makes the pointer null and ends the loop.
        if (!step.empty()) at = at->childByName(step);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(at);
}

Node* Node::nodeAt(std::string_view path) const {
    Node* found = findPath(path);
    if (!found) {
        // The miss is recorded as "name:path", with the type name standing in for an unnamed node.
        std::string what = name_.empty() ? typeName() : name_;
        what += ":";
        what += path;
        Diagnostics::recordMiss(MissKind::Node, what);
    }
    return found;
}

Node* Node::findDescendant(std::string_view name) const {
    if (name_ == name) return const_cast<Node*>(this);
    for (Node* c : children()) {
        if (Node* found = c->findDescendant(name)) return found;
    }
    return nullptr;
}

Scene* Node::scene() const {
    const Node* at = this;
    while (at->parent_) at = at->parent_;
    // The topmost ancestor decides: a detached subtree whose root is not a Scene gives null, and a
    // scene gives itself.
    return dynamic_cast<Scene*>(const_cast<Node*>(at));
}

// --- transforms -----------------------------------------------------------------

const Affine& Node::nodeToParent() const {
    if (!transformDirty_) return transform_;
    Vec2 ap = anchorInPoints();
    float sr = 0.0f;
    float cr = 1.0f;
    sinCosDegrees(rotation_, sr, cr);
    // Clockwise rotation in a y-up space.
    Affine rs{cr * scaleX_, -sr * scaleX_, sr * scaleY_, cr * scaleY_, 0.0f, 0.0f};
    Vec2 origin = placedByCorner_ ? position_ + ap : position_;
    // Moving the anchor to the origin before turning and scaling keeps it fixed. A 100 by 50 node
    // with anchor (0.5, 0.5) at (200, 100), scale 2, has shifted (-100, -50), so its corner lands
    // at (100, 50). Placed by corner, origin is (250, 125) and the corner lands at (150, 75).
    Vec2 shifted = rs.apply(-ap);
    rs.tx = origin.x + shifted.x;
    rs.ty = origin.y + shifted.y;
    transform_ = rs;
    transformDirty_ = false;
    return transform_;
}

Affine Node::nodeToWorld() const {
    Affine t = nodeToParent();
    // Each ancestor multiplies from the left, so the node's own transform is applied first and the
    // root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParent() * t;
    return t;
}

Affine Node::worldToNode() const { return nodeToWorld().inverse(); }

Rect Node::boundingBox() const { return nodeToParent().applyRect({0, 0, size_.width, size_.height}); }

// --- actions ----------------------------------------------------------------------

Action* Node::run(Action* action) {
    if (!action) return nullptr;
    Scheduler::instance().addAction(action, this);
    return action;
}

void Node::stopActions() { Scheduler::instance().removeAllActions(this); }
// The action alone is passed on, without this node, unlike the tagged variants, which are limited
// to it.
void Node::stopAction(Action* action) { Scheduler::instance().removeAction(action); }
void Node::stopActionTagged(int tag) { Scheduler::instance().removeActionTagged(tag, this); }
Action* Node::actionTagged(int tag) const { return Scheduler::instance().actionTagged(tag, this); }
size_t Node::runningActionCount() const { return Scheduler::instance().actionCount(this); }
void Node::pauseActions() { paused_ = true; }
void Node::resumeActions() { paused_ = false; }

// --- life cycle -------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are visited, so a sibling added during the walk is entered by
    // insertChild. The checks below then skip children already entered or since moved away. An
    // override that does not call this leaves the node not running and its children unentered.
    running_ = true;
    Scheduler::instance().targetEntered(this);
    // Copy: a child's entry may add or remove siblings.
    std::vector<Ref<Node>> kids(children().begin(), children().end());
    for (auto& c : kids) {
        if (c->parent_ == this && !c->running_) c->onEnter();
    }
}

void Node::onEntryFinished() {
    entryFinished_ = true;
    std::vector<Ref<Node>> kids(children().begin(), children().end());
    for (auto& c : kids) {
        if (c->parent_ == this && c->running_ && !c->entryFinished_) c->onEntryFinished();
    }
}

void Node::onExit() {
    // Cleared first, so a child added by an exit handler is not entered. A child removed during
    // the walk has already exited and is skipped.
    running_ = false;
    entryFinished_ = false;
    std::vector<Ref<Node>> kids(children().begin(), children().end());
    for (auto& c : kids) {
        if (c->running_) c->onExit();
    }
}

void Node::cleanup() {
    Scheduler::instance().removeAllActions(this);
    Scheduler::instance().unscheduleAll(this);
    for (Node* c : children_) c->cleanup();
}

void Node::setTreePaused(bool paused) {
    treePaused_ = paused;
    for (Node* c : children_) c->setTreePaused(paused);
}

// --- drawing ------------------------------------------------------------------------

void Node::draw(DrawList&, const Affine&, float) {}

void Node::visit(DrawList& list, const Affine& parentWorld, float parentOpacity) {
    // Hiding a node skips its whole subtree, whereas opacity 0 still walks it and calls draw.
    if (!visible_) return;
    Affine world = parentWorld * nodeToParent();
    // Opacity multiplies down the tree: 128 inside 128 gives about 0.502 * 0.502, or 0.25.
    float opacity = parentOpacity * (static_cast<float>(opacity_) / 255.0f);
    // This is the live list, so draw must not add or remove children of a node being visited.
    const auto& kids = children();
    size_t i = 0;
    // Children below zero first, then this node, then the rest.
    for (; i < kids.size() && kids[i]->localZ_ < 0; ++i) kids[i]->visit(list, world, opacity);
    draw(list, world, opacity);
    for (; i < kids.size(); ++i) kids[i]->visit(list, world, opacity);
}

std::string Node::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string out = (status == 0 && demangled) ? demangled : mangled;
    // The demangler allocates its result with malloc, so it is freed here after the copy; on
    // failure it is null, which free accepts.
    std::free(demangled);
    // Cutting after the last "::" turns "loom::Node" into "Node".
    size_t colon = out.rfind("::");
    if (colon != std::string::npos) out = out.substr(colon + 2);
    return out;
}

}  // namespace loom
