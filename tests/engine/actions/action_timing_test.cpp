// What each action does over time, how waits are quantised to frames, and the
// easing curves.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace loom;

namespace {

struct Probe {
    double at;       // seconds after the action was given
    float expected;  // value read at that time
};

// One row of the table. setUp puts the node in its starting state before the action from make is
// given, since relative actions depend on it. The probes must be in order of rising time, because
// the test only moves forwards.
struct TimingCase {
    std::string name;
    std::function<void(Node*)> setUp;
    std::function<Action*()> make;
    std::function<float(Node*)> read;
    std::vector<Probe> probes;
};

// GoogleTest finds this function through the type of its argument and prints the case's name in
// failures instead of its raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

float posX(Node* n) { return n->position().x; }
float posY(Node* n) { return n->position().y; }
float opacity(Node* n) { return n->opacity(); }
// The angle as it shows: 370 and 10 degrees are the same turn.
float heading(Node* n) {
    // fmod keeps the sign of the angle, so negative results are moved up by a turn: -60 becomes
    // 300.
    float a = std::fmod(n->rotation(), 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}

const std::vector<TimingCase>& timingCases() {
    // Built on first use, so it is ready whenever the suite is registered. Some values need
    // working out. From 350 to 10 degrees the short way is +20, so 0.3 of it gives 356. From -300,
    // which shows as 60, to 300 the short way is -120, so 0.3 of it gives 60 - 36 = 24. Half of
    // 255 is 127.5, and the opacity reads 128.
    static const std::vector<TimingCase> cases = {
        {"MoveToGoesStraightToThePoint", [](Node* n) { n->setPosition(0, 0); },
         [] { return new MoveTo(1.0, {100, 40}); }, posX, {{0.5, 50}, {1.0, 100}, {1.5, 100}}},
        {"MoveByIsRelativeToWhereTheNodeStood", [](Node* n) { n->setPosition(10, 10); },
         [] { return new MoveBy(2.0, {30, -60}); }, posY, {{1.0, -20}, {2.0, -50}, {3.0, -50}}},
        {"ScaleToReachesItsScale", [](Node*) {}, [] { return new ScaleTo(0.5, 2.0f); },
         [](Node* n) { return n->scaleX(); }, {{0.3, 1.6f}, {0.5, 2.0f}}},
        {"ScaleToTakesSeparateAxes", [](Node*) {}, [] { return new ScaleTo(1.0, 0.5f, 3.0f); },
         [](Node* n) { return n->scaleY(); }, {{0.5, 2.0f}, {1.0, 3.0f}}},
        {"ScaleByMultipliesTheScale", [](Node* n) { n->setScale(2.0f); }, [] { return new ScaleBy(1.0, 3.0f); },
         [](Node* n) { return n->scaleX(); }, {{0.5, 4.0f}, {1.0, 6.0f}}},
        {"RotateToTurnsClockwiseByDegrees", [](Node*) {}, [] { return new RotateTo(1.0, 90.0f); },
         [](Node* n) { return n->rotation(); }, {{0.5, 45.0f}, {1.0, 90.0f}}},
        {"RotateToTakesTheShortWayAcrossZero", [](Node* n) { n->setRotation(350.0f); },
         [] { return new RotateTo(1.0, 10.0f); }, heading, {{0.3, 356.0f}, {1.0, 10.0f}}},
        {"RotateToTurnsAtMostHalfARoundFromFarAngles", [](Node* n) { n->setRotation(-300.0f); },
         [] { return new RotateTo(1.0, 300.0f); }, heading, {{0.3, 24.0f}, {1.0, 300.0f}}},
        {"RotateByAddsTheTurn", [](Node* n) { n->setRotation(30.0f); }, [] { return new RotateBy(1.0, -90.0f); },
         [](Node* n) { return n->rotation(); }, {{0.5, -15.0f}, {1.0, -60.0f}}},
        {"FadeOutGoesToTransparent", [](Node*) {}, [] { return new FadeOut(1.0); }, opacity,
         {{0.5, 128}, {1.0, 0}}},
        {"FadeInGoesToOpaque", [](Node* n) { n->setOpacity(0); }, [] { return new FadeIn(0.5); }, opacity,
         {{0.3, 153}, {0.5, 255}}},
        {"FadeToStopsAtItsOpacity", [](Node* n) { n->setOpacity(200); }, [] { return new FadeTo(1.0, 100); },
         opacity, {{0.5, 150}, {1.0, 100}, {2.0, 100}}},
        {"TintToBlendsTheColour", [](Node*) {}, [] { return new TintTo(1.0, {0, 100, 255}); },
         [](Node* n) { return static_cast<float>(n->color().r); }, {{0.5, 128}, {1.0, 0}}},
        {"DelayChangesNothingAndHideFollowsIt", [](Node*) {},
         [] { return new Sequence({new Delay(1.0), new Hide()}); },
         [](Node* n) { return n->isVisible() ? 1.0f : 0.0f; }, {{0.9, 1}, {1.0, 0}}},
        {"ShowMakesAHiddenNodeVisible", [](Node* n) { n->setVisible(false); },
         [] { return new Sequence({new Delay(0.5), new Show()}); },
         [](Node* n) { return n->isVisible() ? 1.0f : 0.0f; }, {{0.4, 0}, {0.5, 1}}},
        {"PlaceJumpsWithoutTakingTime", [](Node* n) { n->setPosition(5, 5); },
         [] { return new Sequence({new Delay(0.2), new Place({-1000, 960})}); }, posX, {{0.1, 5}, {0.2, -1000}}},
        {"EaseReshapesTheProgress", [](Node* n) { n->setPosition(0, 0); },
         [] { return new Ease(Easing::CubicIn, new MoveTo(1.0, {100, 0})); }, posX, {{0.5, 12.5f}, {1.0, 100}}},
    };
    return cases;
}

class ActionTiming : public loom::testing::EngineTest, public ::testing::WithParamInterface<TimingCase> {};

}  // namespace

TEST_P(ActionTiming, TheNodeHoldsTheExpectedValueAtEachTime) {
    const TimingCase& c = GetParam();
    Node* n = addNode();
    c.setUp(n);
    n->run(c.make());
    for (const Probe& p : c.probes) {
        // The probe times in the table all fall on whole frames, 0.3 s being frame 9, so values
        // are read without rounding to a neighbouring frame.
        advanceTo(p.at);
        EXPECT_NEAR(c.read(n), p.expected, 1e-3) << "at " << p.at << " s";
    }
}

// The case names become part of the test names, so GoogleTest needs them to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Actions, ActionTiming, ::testing::ValuesIn(timingCases()),
                         [](const ::testing::TestParamInfo<TimingCase>& param) { return param.param.name; });

// --- frames and waits ---------------------------------------------------------------------

class WaitQuantisation : public loom::testing::EngineTest {};

TEST_F(WaitQuantisation, ATwoSecondWaitStartedByATouchFiresOnTheFrameTwoSecondsLater) {
    Node* n = addNode();
    int fired = 0;
    double touchedAt = -1.0;
    // The touch arrives in the input phase of frame 10, as the dispatcher delivers it.
    int hook = Director::instance().addHook(FramePhase::Input, [&] {
        // The hook is called in every frame, but the touch should happen once.
        if (Clock::frame() != 10) return;
        touchedAt = now();
        n->run(new Sequence({new Delay(2.0), new Call([&] { ++fired; })}));
    });
    frames(10);
    // Had the touch not arrived, the start value of -1 would still be here and the times below
    // would mean nothing.
    ASSERT_GT(touchedAt, 0.0);
    advanceTo(touchedAt + 1.96);
    EXPECT_EQ(fired, 0) << "at T+" << now() - touchedAt;
    advanceTo(touchedAt + 2.0);
    EXPECT_EQ(fired, 1) << "at T+" << now() - touchedAt;
    // The hook refers to locals of this test, so it has to go before they do.
    Director::instance().removeHook(hook);
}

TEST_F(WaitQuantisation, LeftoverTimeCarriesSoAChainOfWaitsTotalsItsSum) {
    // 0.45 s is not a whole number of frames: each wait ends up to a frame late, and
    // the next one must start from the true end, not from the frame.
    Node* n = addNode();
    std::vector<long long> firedAt;
    auto mark = [&] { firedAt.push_back(Clock::frame()); };
    // At 30 frames a second the waits are due at frames 13.5, 27, 40.5 and 54, which round up to
    // 14, 27, 41 and 54. If each wait began on the frame where the last was noticed, the calls
    // would slip to 14, 28, 42 and 56.
    n->run(new Sequence({new Delay(0.45), new Call(mark), new Delay(0.45), new Call(mark), new Delay(0.45),
                               new Call(mark), new Delay(0.45), new Call(mark)}));
    advance(2.0);
    // The first frame at or after 0.45, 0.9, 1.35 and 1.8 s.
    EXPECT_EQ(firedAt, (std::vector<long long>{14, 27, 41, 54}));
}

TEST_F(WaitQuantisation, RepeatForeverCarriesLeftoverTimeAcrossCycles) {
    Node* n = addNode();
    std::vector<long long> firedAt;
    // The same waits as in the chain, made by one repeated cycle. The half frame left at the end
    // of a round has to pass into the next for the frames to match.
    n->run(new RepeatForever(new Sequence({new Delay(0.45), new Call([&] { firedAt.push_back(Clock::frame()); })})));
    advance(2.0);
    EXPECT_EQ(firedAt, (std::vector<long long>{14, 27, 41, 54}));
}

TEST_F(WaitQuantisation, OneLongStepLeavesTheSameStateAsManyFrames) {
    auto build = [] {
        // The steps last 0.4, 0.7, 0.55, 0.25, 0.35 and 7 x 0.1 s, 2.95 s in all, so 4.0 s is
        // enough to finish. The parallel step counts as 0.7 s, its longer member.
        return new Sequence({new MoveBy(0.4, {33.3f, -7.1f}), new Parallel({new ScaleTo(0.3, 1.7f), new RotateBy(0.7, 123.4f)}),
                             new Ease(Easing::ExponentialInOut, new MoveTo(0.55, {12.5f, 99.9f})), new FadeTo(0.25, 17),
                             new TintTo(0.35, {10, 20, 30}), new Repeat(new MoveBy(0.1, {0.37f, 0.0f}), 7), new Hide()});
    };
    struct State {
        Vec2 p;
        float s, r;
        uint8_t o;
        Color3 c;
        bool v;
        bool operator==(const State&) const = default;
    };
    auto read = [](Node* n) { return State{n->position(), n->scaleX(), n->rotation(), n->opacity(), n->color(), n->isVisible()}; };

    Node* framed = addNode({1, 2});
    framed->run(build());
    advance(4.0);
    State many = read(framed);

    Node* jumped = addNode({1, 2});
    jumped->run(build());
    // One frame now covers the whole 4.0 s, so every step has to start and finish inside a single
    // update, each from the end state of the one before.
    Director::instance().setFrameInterval(4.0);
    frames(1);
    State once = read(jumped);

    // Compared exactly and not within a tolerance: end values must not depend on how many frames
    // led up to them.
    EXPECT_EQ(once.p, many.p);
    EXPECT_EQ(once.s, many.s);
    EXPECT_EQ(once.r, many.r);
    EXPECT_EQ(once.o, many.o);
    EXPECT_EQ(once.c, many.c);
    EXPECT_EQ(once.v, many.v);
    // Hide is the last step, so this shows that the sequence really got to its end; two runs stuck
    // at the same point would pass the comparisons above.
    EXPECT_FALSE(once.v);
}

// --- easing curves ------------------------------------------------------------------------

namespace {

struct CurvePoint {
    Easing curve;
    double t;
    double expected;
};

// Listed by hand, so a curve added to the enum is tested at its ends only once it is added here
// too.
const Easing kAllCurves[] = {Easing::Linear,        Easing::CubicIn,          Easing::CubicOut,
                             Easing::CubicInOut,    Easing::ExponentialIn,    Easing::ExponentialOut,
                             Easing::ExponentialInOut, Easing::BounceIn,      Easing::BounceOut,
                             Easing::BounceInOut};

}  // namespace

TEST(Easing, EveryCurveMapsZeroToZeroAndOneToOne) {
    for (Easing c : kAllCurves) {
        // Exact, because an eased action takes its start and end values from these two points, and
        // a near miss would leave the node slightly off its target.
        EXPECT_EQ(ease(c, 0.0), 0.0) << static_cast<int>(c);
        EXPECT_EQ(ease(c, 1.0), 1.0) << static_cast<int>(c);
    }
}

TEST(Easing, CurvesFollowTheirStandardShapes) {
    // The in-out curves run the in curve at double speed over the first half and mirror it over
    // the second. For the cubic, 0.25 gives 0.5 cubed, halved: 0.0625, and 0.75 gives 1 - 0.0625 =
    // 0.9375. The exponential doubles with every tenth of the time, so 0.9 gives a half and 0.5
    // gives 2 to the power -5, 0.03125.
    const CurvePoint points[] = {
        {Easing::CubicIn, 0.5, 0.125},
        {Easing::CubicInOut, 0.25, 0.0625},
        {Easing::CubicInOut, 0.5, 0.5},
        {Easing::CubicInOut, 0.75, 0.9375},
        {Easing::ExponentialIn, 0.5, 0.03125},
        {Easing::ExponentialIn, 0.9, 0.5},
        {Easing::ExponentialInOut, 0.25, 0.015625},
        {Easing::ExponentialInOut, 0.5, 0.5},
        {Easing::ExponentialInOut, 0.75, 0.984375},
        {Easing::BounceInOut, 0.25, 0.1171875},
        {Easing::BounceInOut, 0.5, 0.5},
        {Easing::BounceInOut, 0.75, 0.8828125},
    };
    for (const CurvePoint& p : points) {
        EXPECT_NEAR(ease(p.curve, p.t), p.expected, 1e-9) << static_cast<int>(p.curve) << " at " << p.t;
    }
}

TEST(Easing, ExponentialInMeetsOneAtTheEndAndNeverDipsBelowZero) {
    // A curve that stops short of 1 would jump on the last frame of every eased move.
    EXPECT_NEAR(ease(Easing::ExponentialIn, 1.0 - 1e-9), 1.0, 1e-6);
    // Tested just above 0 and not at 0, since a curve may treat the end point itself as a special
    // case.
    EXPECT_GE(ease(Easing::ExponentialIn, 1e-9), 0.0);
}

TEST(Easing, CubicAndExponentialCurvesNeverTurnBack) {
    const Easing monotone[] = {Easing::CubicIn, Easing::CubicOut, Easing::CubicInOut, Easing::ExponentialIn,
                               Easing::ExponentialOut, Easing::ExponentialInOut};
    for (Easing c : monotone) {
        // Starting from 0 also rules out a first value below zero. Equal neighbours are allowed,
        // only a step back fails.
        double last = 0.0;
        for (int i = 1; i <= 1000; ++i) {
            double v = ease(c, i / 1000.0);
            EXPECT_GE(v, last) << static_cast<int>(c) << " at " << i / 1000.0;
            last = v;
        }
    }
}

TEST(Easing, BounceCurvesStayWithinTheEnds) {
    // Bounce curves do turn back on their way, so they are left out of the rising check and held
    // only to the range from 0 to 1.
    for (Easing c : {Easing::BounceIn, Easing::BounceOut, Easing::BounceInOut}) {
        for (int i = 0; i <= 1000; ++i) {
            double v = ease(c, i / 1000.0);
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
        }
    }
}
