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
class Scheduler;

// Actions start owned by the autorelease pool: `node->run(new Delay(1))` and
// `new Sequence({...})` need no release of their own; whoever keeps one retains it.
class Action : public Object {
public:
    Action() { autoreleaseCreation(); }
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
    friend class Scheduler;
    int tag_ = -1;
    // Given to a node and not yet finished or stopped (the scheduler keeps it).
    bool scheduled_ = false;
};

// Times within this much of an end count as reached (float frame times add up to
// 1.9999999 rather than 2).
constexpr double kTimeEpsilon = 1e-6;

// An action of fixed length, driven by its progress t in [0, 1]. Inside a sequence,
// spawn, repeat or ease the composite calls `update` directly, and an eased parent
// may move t backwards: `update` must give the state for t whatever came before.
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

// A step that takes no time and does its work once per start, however often a
// composite updates it.
class InstantAction : public TimedAction {
public:
    InstantAction() : TimedAction(0.0) {}
    void start(Node* target) override;
    void update(double t) override;

protected:
    virtual void run() = 0;

private:
    bool ran_ = false;
};

// --- waiting and calling -----------------------------------------------------------

class Delay : public TimedAction {
public:
    explicit Delay(double seconds) : TimedAction(seconds) {}
    void update(double) override {}
};

// Runs a function once; takes no time.
class Call : public InstantAction {
public:
    explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}

protected:
    void run() override;

private:
    std::function<void()> fn_;
};

// Runs a function with the target node.
class CallWithNode : public InstantAction {
public:
    explicit CallWithNode(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}

protected:
    void run() override;

private:
    std::function<void(Node*)> fn_;
};

// Runs a function with the target node and a piece of data. The data is retained
// as long as the action lives, so an autoreleased value outlives the frame it was
// made in and reaches the call (every time, if the call repeats).
class CallWithData : public InstantAction {
public:
    CallWithData(std::function<void(Node*, Object*)> fn, Object* data);
    ~CallWithData() override;

protected:
    void run() override;

private:
    std::function<void(Node*, Object*)> fn_;
    Object* data_;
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
    void rewind(double at);

    struct Step {
        TimedAction* action;
        double offset;  // when it starts, in seconds from the start of the sequence
    };
    std::vector<Step> steps_;
    // The step that holds the current time; those before it have finished.
    size_t current_ = 0;
    // Steps started in this run: an eased sequence swinging back does not start a
    // step again (a call does not repeat, a move keeps its starting point).
    size_t reached_ = 0;
};

// All at once; ends with its longest member.
class Parallel : public TimedAction {
public:
    explicit Parallel(std::vector<Action*> members);
    ~Parallel() override;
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

// Runs its action again and again; every cycle starts where the last one ended.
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

// Moves by a distance. Moves made by others meanwhile (another MoveBy in a spawn)
// add up; the end point is the start plus the distance, exactly, however the time
// was cut into frames.
class MoveBy : public TimedAction {
public:
    MoveBy(double duration, Vec2 delta) : TimedAction(duration), delta_(delta) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    Vec2 delta_;
    Vec2 from_;
    Vec2 last_;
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
    ScaleBy(double duration, float sx, float sy) : TimedAction(duration), byX_(sx), byY_(sy) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    float fromX_ = 1, fromY_ = 1, byX_, byY_;
};

// Turns the short way round to the angle (degrees, clockwise) and ends on exactly
// the angle given.
class RotateTo : public TimedAction {
public:
    RotateTo(double duration, float degrees) : TimedAction(duration), to_(degrees) {}
    void start(Node* target) override;
    void update(double t) override;

private:
    float from_ = 0, turn_ = 0, to_;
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

class Show : public InstantAction {
protected:
    void run() override;
};

class Hide : public InstantAction {
protected:
    void run() override;
};

class Place : public InstantAction {
public:
    explicit Place(Vec2 p) : p_(p) {}

protected:
    void run() override;

private:
    Vec2 p_;
};

// Removes the target from its parent (and stops its actions, this one included).
class RemoveSelf : public InstantAction {
protected:
    void run() override;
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
