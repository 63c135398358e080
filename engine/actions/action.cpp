#include "engine/actions/action.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace loom {

namespace {

// Composites hold timed steps; a forever step inside one could never end.
TimedAction* asTimed(Action* a, const char* where) {
    auto* timed = dynamic_cast<TimedAction*>(a);
    if (!timed) {
        if (a) log::error("%s: an endless action cannot be a step; replaced by a zero wait", where);
        timed = new Delay(0.0);
    }
    // The composite keeps its own reference (the replacement's creation reference is the pool's).
    timed->retain();
    return timed;
}

// Exact at both ends, so a finished step leaves exactly the value it was given.
float lerp(float a, float b, double t) {
    if (t >= 1.0) return b;
    return static_cast<float>(a + (static_cast<double>(b) - a) * t);
}

}  // namespace

// --- Action ---------------------------------------------------------------------------

void Action::start(Node* target) {
    target_ = target;
    done_ = false;
    stopped_ = false;
}

void Action::stop() { stopped_ = true; }

TimedAction::TimedAction(double duration) : duration_(std::max(0.0, duration)) {}

void TimedAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0.0;
}

double TimedAction::step(double dt) {
    if (done_ || stopped_) return dt;
    elapsed_ += dt;
    // Quantised to frames: the step ends on the first frame at which its time has passed.
    bool finished = duration_ <= kTimeEpsilon || elapsed_ >= duration_ - kTimeEpsilon;
    update(finished ? 1.0 : elapsed_ / duration_);
    if (stopped_ || !finished) return 0.0;
    done_ = true;
    return std::max(0.0, elapsed_ - duration_);
}

void InstantAction::start(Node* target) {
    TimedAction::start(target);
    ran_ = false;
}

void InstantAction::update(double) {
    if (ran_) return;
    ran_ = true;
    run();
}

// --- calls -------------------------------------------------------------------------------

void Call::run() {
    if (fn_) fn_();
}

void CallWithNode::run() {
    if (fn_) fn_(target_);
}

CallWithData::CallWithData(std::function<void(Node*, Object*)> fn, Object* data) : fn_(std::move(fn)), data_(data) {
    if (data_) data_->retain();
}

CallWithData::~CallWithData() {
    if (data_) data_->release();
}

void CallWithData::run() {
    if (fn_) fn_(target_, data_);
}

// --- Sequence -------------------------------------------------------------------------------

Sequence::Sequence(std::vector<Action*> steps) : TimedAction(0.0) {
    double at = 0.0;
    steps_.reserve(steps.size());
    for (Action* a : steps) {
        TimedAction* s = asTimed(a, "sequence");
        steps_.push_back({s, at});
        at += s->duration();
    }
    duration_ = at;
}

Sequence::~Sequence() {
    for (Step& s : steps_) s.action->release();
}

void Sequence::start(Node* target) {
    TimedAction::start(target);
    current_ = 0;
    reached_ = 0;
}

void Sequence::stop() {
    TimedAction::stop();
    for (Step& s : steps_) s.action->stop();
}

void Sequence::update(double t) {
    // Hold a reference: a step may remove the target and with it this sequence.
    Ref<Sequence> self(this);
    double at = t >= 1.0 ? duration_ : t * duration_;
    rewind(at);
    while (current_ < steps_.size() && !stopped_) {
        const Step& step = steps_[current_];
        bool first = current_ >= reached_;
        if (first) {
            reached_ = current_ + 1;
            step.action->start(target_);
        }
        double d = step.action->duration();
        if (t < 1.0 && at < step.offset + d - kTimeEpsilon) {
            step.action->update(std::clamp((at - step.offset) / d, 0.0, 1.0));
            return;
        }
        // Finished: instant steps run in this same update, each once.
        if (first || d > 0.0) step.action->update(1.0);
        ++current_;
    }
}

// An eased sequence may swing back into a step it has left: the later steps give
// their share back (progress 0) and the earlier one goes on, without a new start.
void Sequence::rewind(double at) {
    while (current_ > 0 && !stopped_) {
        double begin = current_ < steps_.size() ? steps_[current_].offset : duration_;
        if (at >= begin - kTimeEpsilon) return;
        if (current_ < reached_ && steps_[current_].action->duration() > 0.0) steps_[current_].action->update(0.0);
        --current_;
    }
}

// --- Parallel ------------------------------------------------------------------------------------

Parallel::Parallel(std::vector<Action*> members) : TimedAction(0.0) {
    for (Action* a : members) {
        TimedAction* m = asTimed(a, "spawn");
        members_.push_back(m);
        duration_ = std::max(duration_, m->duration());
    }
    finished_.assign(members_.size(), false);
}

Parallel::~Parallel() {
    for (TimedAction* m : members_) m->release();
}

void Parallel::start(Node* target) {
    TimedAction::start(target);
    finished_.assign(members_.size(), false);
    for (TimedAction* m : members_) m->start(target);
}

void Parallel::stop() {
    TimedAction::stop();
    for (TimedAction* m : members_) m->stop();
}

void Parallel::update(double t) {
    Ref<Parallel> self(this);
    double at = t >= 1.0 ? duration_ : t * duration_;
    for (size_t i = 0; i < members_.size() && !stopped_; ++i) {
        TimedAction* m = members_[i];
        double d = m->duration();
        bool ended = t >= 1.0 || at >= d - kTimeEpsilon;
        // A member that has ended leaves the node alone until time swings back into it.
        if (ended && finished_[i]) continue;
        finished_[i] = ended;
        m->update(ended ? 1.0 : std::clamp(at / d, 0.0, 1.0));
    }
}

// --- Repeat ----------------------------------------------------------------------------------

Repeat::Repeat(Action* inner, unsigned times)
    : TimedAction(0.0), inner_(asTimed(inner, "repeat")), times_(times) {
    duration_ = inner_->duration() * times_;
}

Repeat::~Repeat() { inner_->release(); }

void Repeat::start(Node* target) {
    TimedAction::start(target);
    completed_ = 0;
    if (times_ > 0) inner_->start(target);
}

void Repeat::stop() {
    TimedAction::stop();
    inner_->stop();
}

void Repeat::update(double t) {
    if (times_ == 0) return;
    Ref<Repeat> self(this);
    double cycle = inner_->duration();
    double at = t >= 1.0 ? duration_ : t * duration_;
    unsigned goal = times_;
    if (t < 1.0 && cycle > kTimeEpsilon) goal = std::min(times_, static_cast<unsigned>((at + kTimeEpsilon) / cycle));
    while (completed_ < goal && !stopped_) {
        inner_->update(1.0);
        ++completed_;
        if (completed_ < times_ && !stopped_) inner_->start(target_);
    }
    // The cycle under way (a new cycle's instant steps run here, in the same frame).
    if (completed_ < times_ && !stopped_ && cycle > kTimeEpsilon) {
        inner_->update(std::clamp((at - completed_ * cycle) / cycle, 0.0, 1.0));
    }
}

// --- RepeatForever ---------------------------------------------------------------------------

RepeatForever::RepeatForever(Action* inner) : inner_(asTimed(inner, "repeat forever")) {}

RepeatForever::~RepeatForever() { inner_->release(); }

void RepeatForever::start(Node* target) {
    Action::start(target);
    inner_->start(target);
}

void RepeatForever::stop() {
    Action::stop();
    inner_->stop();
}

double RepeatForever::duration() const { return std::numeric_limits<double>::infinity(); }

double RepeatForever::step(double dt) {
    if (stopped_) return dt;
    Ref<RepeatForever> self(this);
    double left = dt;
    // A long step finishes several cycles. A new cycle is stepped at once, even with no
    // time left, so its leading instant steps run in the frame the last cycle ended;
    // a cycle that takes no time runs once a frame.
    for (int cycles = 0; cycles < 100000; ++cycles) {
        left = inner_->step(left);
        if (stopped_ || !inner_->isDone()) return 0.0;
        inner_->start(target_);
        if (inner_->duration() <= kTimeEpsilon) return 0.0;
    }
    return 0.0;
}

// --- movement and looks -----------------------------------------------------------------------

void MoveTo::start(Node* target) {
    TimedAction::start(target);
    from_ = target ? target->position() : Vec2{};
}

void MoveTo::update(double t) {
    if (target_) target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t));
}

void MoveBy::start(Node* target) {
    TimedAction::start(target);
    from_ = target ? target->position() : Vec2{};
    last_ = from_;
}

void MoveBy::update(double t) {
    if (!target_) return;
    // Whatever moved the node since the last update moves the starting point too.
    from_ += target_->position() - last_;
    last_ = {static_cast<float>(from_.x + delta_.x * t), static_cast<float>(from_.y + delta_.y * t)};
    target_->setPosition(last_);
}

void ScaleTo::start(Node* target) {
    TimedAction::start(target);
    if (target) {
        fromX_ = target->scaleX();
        fromY_ = target->scaleY();
    }
}

void ScaleTo::update(double t) {
    if (!target_) return;
    target_->setScaleX(lerp(fromX_, toX_, t));
    target_->setScaleY(lerp(fromY_, toY_, t));
}

void ScaleBy::start(Node* target) {
    TimedAction::start(target);
    if (target) {
        fromX_ = target->scaleX();
        fromY_ = target->scaleY();
    }
}

void ScaleBy::update(double t) {
    if (!target_) return;
    target_->setScaleX(lerp(fromX_, fromX_ * byX_, t));
    target_->setScaleY(lerp(fromY_, fromY_ * byY_, t));
}

void RotateTo::start(Node* target) {
    TimedAction::start(target);
    from_ = target ? target->rotation() : 0.0f;
    // The short way round, as a dial turns: at most half a turn either way.
    turn_ = static_cast<float>(std::remainder(static_cast<double>(to_) - from_, 360.0));
}

void RotateTo::update(double t) {
    if (!target_) return;
    target_->setRotation(t >= 1.0 ? to_ : static_cast<float>(from_ + turn_ * t));
}

void RotateBy::start(Node* target) {
    TimedAction::start(target);
    from_ = target ? target->rotation() : 0.0f;
}

void RotateBy::update(double t) {
    if (target_) target_->setRotation(lerp(from_, from_ + by_, t));
}

void FadeTo::start(Node* target) {
    TimedAction::start(target);
    from_ = target ? target->opacity() : 255;
}

void FadeTo::update(double t) {
    if (!target_) return;
    double v = from_ + (static_cast<double>(to_) - from_) * t;
    target_->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
}

void TintTo::start(Node* target) {
    TimedAction::start(target);
    from_ = target ? target->color() : Color3{};
}

void TintTo::update(double t) {
    if (!target_) return;
    auto mix = [t](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(std::clamp(std::lround(a + (static_cast<double>(b) - a) * t), 0L, 255L));
    };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
}

// --- instant steps -------------------------------------------------------------------------------

void Show::run() {
    if (target_) target_->setVisible(true);
}

void Hide::run() {
    if (target_) target_->setVisible(false);
}

void Place::run() {
    if (target_) target_->setPosition(p_);
}

void RemoveSelf::run() {
    if (target_) target_->removeFromParent(true);
}

// --- easing ---------------------------------------------------------------------------------------

namespace {

double bounceTime(double t) {
    if (t < 1.0 / 2.75) return 7.5625 * t * t;
    if (t < 2.0 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

}  // namespace

// The usual curves; the ends are pinned, so the exponential ones give exactly 0 and 1.
double ease(Easing curve, double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    switch (curve) {
        case Easing::Linear: return t;
        case Easing::CubicIn: return t * t * t;
        case Easing::CubicOut: {
            double u = t - 1.0;
            return u * u * u + 1.0;
        }
        case Easing::CubicInOut: {
            double u = t * 2.0;
            if (u < 1.0) return 0.5 * u * u * u;
            u -= 2.0;
            return 0.5 * (u * u * u + 2.0);
        }
        case Easing::ExponentialIn: return std::pow(2.0, 10.0 * (t - 1.0));
        case Easing::ExponentialOut: return -std::pow(2.0, -10.0 * t) + 1.0;
        case Easing::ExponentialInOut: {
            double u = t * 2.0;
            if (u < 1.0) return 0.5 * std::pow(2.0, 10.0 * (u - 1.0));
            return 0.5 * (-std::pow(2.0, -10.0 * (u - 1.0)) + 2.0);
        }
        case Easing::BounceIn: return 1.0 - bounceTime(1.0 - t);
        case Easing::BounceOut: return bounceTime(t);
        case Easing::BounceInOut:
            if (t < 0.5) return (1.0 - bounceTime(1.0 - t * 2.0)) * 0.5;
            return bounceTime(t * 2.0 - 1.0) * 0.5 + 0.5;
    }
    return t;
}

Ease::Ease(Easing curve, Action* inner) : TimedAction(0.0), curve_(curve), inner_(asTimed(inner, "ease")) {
    duration_ = inner_->duration();
}

Ease::~Ease() { inner_->release(); }

void Ease::start(Node* target) {
    TimedAction::start(target);
    inner_->start(target);
}

void Ease::stop() {
    TimedAction::stop();
    inner_->stop();
}

void Ease::update(double t) { inner_->update(ease(curve_, t)); }

}  // namespace loom
