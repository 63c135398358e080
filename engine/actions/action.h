#pragma once
// Actions: things that change a node over time. An action is started on a target,
// then stepped by the frame time; `step` hands back the time it did not use, so a
// chain of waits adds up to its sum and one long step can finish several steps.

#include <functional>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace loom {

class Node;

// Actions start owned by the autorelease pool: `node->runAction(new Delay(1))` and
// `new Sequence({...})` need no release of their own; whoever keeps one retains it.
class Action : public Object {
public:
    Action() { autorelease(); }
    // Called once before the first step (and again by repeats for every cycle).
    virtual void start(Node* target);
    // Advances by dt seconds; returns the part of dt not used (non-zero only when done).
    virtual double step(double dt) = 0;
    // Ends the action early; it does nothing afterwards.
    virtual void stop();

    bool isDone() const { return done_; }
    bool isStopped() const { return stopped_; }
    Node* target() const { return target_; }
    // Seconds the action lasts; infinity for repeat-forever.
    virtual double duration() const { return 0.0; }

    void setTag(int tag) { tag_ = tag; }
    int tag() const { return tag_; }

protected:
    void markDone() { done_ = true; }
    Node* target_ = nullptr;
    bool done_ = false;
    bool stopped_ = false;

private:
    int tag_ = -1;
};

// Times within this much of an end count as reached (float frame times add up to
// 1.9999999 rather than 2).
constexpr double kTimeEpsilon = 1e-6;

// An action of fixed length, driven by its progress t in [0, 1].
class TimedAction : public Action {
public:
    explicit TimedAction(double duration);
    void start(Node* target) override;
    double step(double dt) override;
    double duration() const override { return duration_; }
    // Sets the state for progress t (0 at start, 1 at the end).
    virtual void update(double t) = 0;
    double elapsed() const { return elapsed_; }

protected:
    double duration_;
    double elapsed_ = 0.0;
};

// --- waiting and calling -----------------------------------------------------------

class Delay : public TimedAction {
public:
    explicit Delay(double seconds) : TimedAction(seconds) {}
    void update(double) override {}
};

// Runs a function once; takes no time.
class Call : public TimedAction {
public:
    explicit Call(std::function<void()> fn) : TimedAction(0.0), fn_(std::move(fn)) {}
    void update(double t) override;

private:
    std::function<void()> fn_;
    bool called_ = false;
};

// Runs a function with the target node.
class CallWithNode : public TimedAction {
public:
    explicit CallWithNode(std::function<void(Node*)> fn) : TimedAction(0.0), fn_(std::move(fn)) {}
    void update(double t) override;

private:
    std::function<void(Node*)> fn_;
    bool called_ = false;
};

// Runs a function with the target node and a piece of data, kept alive until the call.
class CallWithData : public TimedAction {
public:
    CallWithData(std::function<void(Node*, Object*)> fn, Object* data);
    ~CallWithData() override;
    void update(double t) override;

private:
    std::function<void(Node*, Object*)> fn_;
    Object* data_;
    bool called_ = false;
};

// --- composition -------------------------------------------------------------------

// One action after the other; instant steps run in the same frame as the step before.
class Sequence : public TimedAction {
public:
    explicit Sequence(std::vector<Action*> steps);
    ~Sequence() override;
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    std::vector<TimedAction*> steps_;
    std::vector<double> offsets_;
    size_t current_ = 0;
    bool currentStarted_ = false;
};

// All at once; ends with its longest member.
class Spawn : public TimedAction {
public:
    explicit Spawn(std::vector<Action*> members);
    ~Spawn() override;
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    std::vector<TimedAction*> members_;
    std::vector<bool> finished_;
};

class Repeat : public TimedAction {
public:
    Repeat(Action* inner, unsigned times);
    ~Repeat() override;
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    TimedAction* inner_;
    unsigned times_;
    unsigned completed_ = 0;
};

class RepeatForever : public Action {
public:
    explicit RepeatForever(Action* inner);
    ~RepeatForever() override;
    void start(Node* target) override;
    void stop() override;
    double step(double dt) override;
    double duration() const override;

private:
    TimedAction* inner_;
};

// --- movement and looks -----------------------------------------------------------

class MoveTo : public TimedAction {
public:
    MoveTo(double duration, Vec2 to) : TimedAction(duration), to_(to) {}
    void start(Node* target) override;
    void update(double t) override;

protected:
    Vec2 from_, to_;
};

class MoveBy : public TimedAction {
public:
    MoveBy(double duration, Vec2 delta) : TimedAction(duration), delta_(delta) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    Vec2 delta_;
    Vec2 from_;
    Vec2 applied_;
};

class ScaleTo : public TimedAction {
public:
    ScaleTo(double duration, float s) : TimedAction(duration), toX_(s), toY_(s) {}
    ScaleTo(double duration, float sx, float sy) : TimedAction(duration), toX_(sx), toY_(sy) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

class ScaleBy : public TimedAction {
public:
    ScaleBy(double duration, float s) : TimedAction(duration), byX_(s), byY_(s) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    float fromX_ = 1, fromY_ = 1, byX_, byY_;
};

class RotateTo : public TimedAction {
public:
    RotateTo(double duration, float degrees) : TimedAction(duration), to_(degrees) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    float from_ = 0, to_;
};

class RotateBy : public TimedAction {
public:
    RotateBy(double duration, float degrees) : TimedAction(duration), by_(degrees) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    float from_ = 0, by_;
};

class FadeTo : public TimedAction {
public:
    FadeTo(double duration, uint8_t opacity) : TimedAction(duration), to_(opacity) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    uint8_t from_ = 255, to_;
};

class FadeIn : public FadeTo {
public:
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
};

class FadeOut : public FadeTo {
public:
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
};

class TintTo : public TimedAction {
public:
    TintTo(double duration, Color3 to) : TimedAction(duration), to_(to) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    Color3 from_, to_;
};

// --- instant steps -------------------------------------------------------------------

class Show : public TimedAction {
public:
    Show() : TimedAction(0.0) {}
    void update(double t) override;
};

class Hide : public TimedAction {
public:
    Hide() : TimedAction(0.0) {}
    void update(double t) override;
};

class Place : public TimedAction {
public:
    explicit Place(Vec2 p) : TimedAction(0.0), p_(p) {}
    void update(double t) override;

private:
    Vec2 p_;
};

// Removes the target from its parent (and stops its actions, this one included).
class RemoveSelf : public TimedAction {
public:
    RemoveSelf() : TimedAction(0.0) {}
    void update(double t) override;
};

// --- easing ----------------------------------------------------------------------

enum class Easing { Linear, CubicIn, CubicOut, CubicInOut, ExponentialIn, ExponentialOut, ExponentialInOut, BounceIn, BounceOut, BounceInOut };

// The curve value for progress t; every curve maps 0 to 0 and 1 to 1.
double ease(Easing curve, double t);

class Ease : public TimedAction {
public:
    Ease(Easing curve, Action* inner);
    ~Ease() override;
    void start(Node* target) override;
    void stop() override;
    void update(double t) override;

private:
    Easing curve_;
    TimedAction* inner_;
};

}  // namespace loom
