/*
 * Drives touches, keys and tilt through the dispatcher and compares what the listeners heard, in
 * order, with an expected line of words. A table of cases settles the order of listeners and the
 * effect of claiming and swallowing a touch. The single tests then change listeners in the middle
 * of a dispatch, remove or pause their nodes, and fade between scenes. A touch is offered to
 * listeners on its down, and its later phases go only to those that claimed it, which is why so
 * many expectations turn on who began. Some tests also read the trace, which records input even
 * when no listener receives it.
 */
#include <map>
#include <sstream>

#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "support/input_fixture.h"

using namespace loom;
using loom::testing::InputTest;

namespace {

// Puts one space between words and none at the ends, so an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::ostringstream out;
    for (size_t i = 0; i < words.size(); ++i) out << (i ? " " : "") << words[i];
    return out.str();
}

constexpr Vec2 kPoint{100, 200};

}  // namespace

// --- who hears a touch, in which order ----------------------------------------------------

// One listener of a case. `parent` names an earlier node of the case ("" is the case's
// root); "fixed" registers at `priority` with no node; "=name" binds to that node too.
struct ListenerSpec {
    std::string name = "";
    std::string parent = "";
    int localZ = 0;
    float globalZ = 0.0f;
    int priority = 0;
    bool claims = false;
    // Matters only together with a claim: a listener that refuses the touch lets it pass on even
    // when this is true.
    bool swallows = true;
};

struct OrderCase {
    const char* title;
    std::vector<ListenerSpec> listeners;
    // What the listeners hear over a down, a move and an up.
    const char* heard;
};

// GoogleTest finds this by argument lookup and prints the title where it would otherwise dump the
// bytes of the case.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.title; }

class TouchOrder : public InputTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    // Registers the listeners in the order of the list, which decides between equals. A parent
    // must come earlier in the list, because the map's at() throws for a name it does not know
    // yet.
    void build(const std::vector<ListenerSpec>& specs) {
        std::map<std::string, Node*> nodes{{"", stage()}};
        for (const ListenerSpec& s : specs) {
            TouchListener* l = recorder(s.name, s.claims, s.swallows);
            if (s.parent == "fixed") {
                dispatcher().addFixedListener(l, s.priority);
            } else if (s.parent.starts_with("=")) {
                dispatcher().addListener(l, nodes.at(s.parent.substr(1)));
            } else {
                auto* n = make<Node>();
                n->setGlobalZOrder(s.globalZ);
                nodes.at(s.parent)->addChild(n, s.localZ);
                dispatcher().addListener(l, n);
                // Only entries that make a node of their own are entered here, so a fixed or a
                // binding entry cannot serve as a parent.
                nodes[s.name] = n;
            }
        }
    }
};

TEST_P(TouchOrder, ListenersHearTheTouchInTheirOrder) {
    build(GetParam().listeners);
    down(kPoint);
    move(kPoint + Vec2{5, 0});
    up(kPoint + Vec2{5, 0});
    EXPECT_EQ(joined(heard), GetParam().heard);
}

// A listener shown only with began has refused the touch. In the case with children, front comes
// first with local order 1, then p itself, then the branch of back at -1. Within that branch kid
// precedes back, and its order of 5 does not lift it above p, since local order counts among
// siblings only. In the last case top claims without swallowing, so mid is asked too; mid
// swallows, so bottom hears nothing. The titles become test names and must stay unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Dispatcher, TouchOrder,
    ::testing::Values(
        OrderCase{"LaterSiblingIsOnTop",
                  {{.name = "a", .claims = true}, {.name = "b", .claims = true}},
                  "b:began b:moved b:ended"},
        OrderCase{"HigherLocalZIsOnTopWhateverTheInsertion",
                  {{.name = "a", .localZ = 2, .claims = true}, {.name = "b", .localZ = 1, .claims = true}},
                  "a:began a:moved a:ended"},
        OrderCase{"ChildrenInFrontOfTheParentFirstChildrenBelowZeroAfterIt",
                  {{.name = "p"},
                   {.name = "back", .parent = "p", .localZ = -1},
                   {.name = "kid", .parent = "back", .localZ = 5},
                   {.name = "front", .parent = "p", .localZ = 1}},
                  "front:began p:began kid:began back:began"},
        OrderCase{"GlobalZOrderOutranksTheTree",
                  {{.name = "a", .localZ = 10},
                   {.name = "b", .globalZ = 1.0f},
                   {.name = "c", .localZ = 20, .globalZ = -1.0f}},
                  "b:began a:began c:began"},
        OrderCase{"FixedBelowZeroThenTheTreeThenFixedFromZeroUp",
                  {{.name = "f5", .parent = "fixed", .priority = 5},
                   {.name = "fm1", .parent = "fixed", .priority = -1},
                   {.name = "n"},
                   {.name = "f2", .parent = "fixed", .priority = 2},
                   {.name = "f0", .parent = "fixed", .priority = 0}},
                  "fm1:began n:began f0:began f2:began f5:began"},
        OrderCase{"ListenersInOnePlaceKeepTheirRegistrationOrder",
                  {{.name = "n"},
                   {.name = "n2", .parent = "=n"},
                   {.name = "fa", .parent = "fixed", .priority = 3},
                   {.name = "fb", .parent = "fixed", .priority = 3}},
                  "n:began n2:began fa:began fb:began"},
        OrderCase{"ASwallowingListenerThatDoesNotClaimPassesTheTouchOn",
                  {{.name = "low", .claims = true}, {.name = "top", .swallows = true}},
                  "top:began low:began low:moved low:ended"},
        OrderCase{"AClaimThatDoesNotSwallowLetsLowerListenersBeginUntilOneSwallows",
                  {{.name = "bottom", .claims = true},
                   {.name = "mid", .claims = true, .swallows = true},
                   {.name = "top", .claims = true, .swallows = false}},
                  "top:began mid:began top:moved mid:moved top:ended mid:ended"}),
    [](const ::testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.title); });

class Dispatcher : public InputTest {};

TEST_F(Dispatcher, CancelGoesToTheClaimersAsTheEndWould) {
    // Added from the bottom up, so a is asked first. It claims without swallowing, b refuses, and
    // c claims as well, which leaves a and c to hear the cancel.
    listeningNode(stage(), "c", true, true);
    listeningNode(stage(), "b", false);
    listeningNode(stage(), "a", true, false);
    down(kPoint);
    cancel(kPoint);
    EXPECT_EQ(joined(heard), "a:began b:began c:began a:cancelled c:cancelled");
    EXPECT_EQ(dispatcher().activeTouchCount(), 0u);
}

TEST_F(Dispatcher, RemovingEveryListenerInsideOnBeganKeepsTheTouchFromTheListenersBelow) {
    listeningNode(stage(), "below", true);
    auto* panel = make<Node>();
    // The order of 20 puts the panel above the node below, so home is asked first.
    stage()->addChild(panel, 20);
    auto* home = make<TouchListener>();
    // Without swallowing, the claim alone would let the touch go on to the node below. Its silence
    // can then only come from the removal.
    home->setSwallowTouches(false);
    home->onBegan = [this](const Touch&) {
        heard.push_back("home:began");
        dispatcher().removeAllListeners();
        return true;
    };
    // Must not be heard: home removed itself along with the others, and its claim on the touch
    // went too.
    home->onEnded = [this](const Touch&) { heard.push_back("home:ended"); };
    dispatcher().addListener(home, panel);

    tap(kPoint);
    EXPECT_EQ(joined(heard), "home:began");
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(Dispatcher, RemovingOneListenerDuringADispatchSkipsItAtOnce) {
    auto* low = listeningNode(stage(), "low", true);
    auto* top = make<Node>();
    stage()->addChild(top);
    auto* l = make<TouchListener>();
    l->onBegan = [this, low](const Touch&) {
        heard.push_back("top:began");
        dispatcher().removeListenersOf(low);
        // Refusing sends the touch on to low, so only the removal just above can keep low from
        // hearing it.
        return false;
    };
    dispatcher().addListener(l, top);
    tap(kPoint);
    EXPECT_EQ(joined(heard), "top:began");
}

TEST_F(Dispatcher, AClaimerRemovedDuringTheTouchHearsNoMoreOfIt) {
    auto* l = recorder("a", true);
    dispatcher().addListener(l, stage());
    down(kPoint);
    dispatcher().removeListener(l);
    // Registering it again does not revive the old claim.
    dispatcher().addListener(l, stage());
    move(kPoint);
    up(kPoint);
    EXPECT_EQ(joined(heard), "a:began");
}

TEST_F(Dispatcher, AListenerAddedDuringADispatchWaitsForTheNextTouch) {
    auto* late = recorder("late", true);
    auto* first = make<TouchListener>();
    first->onBegan = [this, late](const Touch&) {
        heard.push_back("first:began");
        // The callback runs again on the second tap, when late is already registered, so the check
        // keeps it from being added twice.
        if (!late->isRegistered()) dispatcher().addFixedListener(late, 1);
        return false;
    };
    // Priority -1 comes before the 1 of late, so late would still have its turn in the same touch
    // if additions took effect at once.
    dispatcher().addFixedListener(first, -1);
    tap(kPoint);
    EXPECT_EQ(joined(heard), "first:began");
    heard.clear();
    tap(kPoint);
    EXPECT_EQ(joined(heard), "first:began late:began late:ended");
}

TEST_F(Dispatcher, ListenersOfNodesOutsideTheRunningSceneOrPausedHearNothing) {
    struct Case {
        const char* title;
        // Returns the node to listen on. Whatever no running scene owns goes into keep, which
        // holds it until the end of the case.
        std::function<Node*(Scene* stage, std::vector<Ref<Node>>& keep)> place;
    };
    std::vector<Case> cases = {
        {"never added", [](Scene*, std::vector<Ref<Node>>&) { return make<Node>(); }},
        {"in an entered scene that is not the running one",
         [](Scene*, std::vector<Ref<Node>>& keep) {
             auto* other = make<Scene>();
             keep.emplace_back(other);
             auto* n = make<Node>();
             other->addChild(n);
             // Entered by hand without becoming the running scene, so the case shows that having
             // been entered is not enough to hear touches.
             other->onEnter();
             return n;
         }},
        {"removed from the scene",
         [](Scene* s, std::vector<Ref<Node>>& keep) {
             auto* n = make<Node>();
             s->addChild(n);
             // Held before the removal, so the node does not depend on the reference its parent
             // gives up.
             keep.emplace_back(n);
             n->removeFromParent();
             return n;
         }},
        {"paused",
         [](Scene* s, std::vector<Ref<Node>>&) {
             auto* n = make<Node>();
             s->addChild(n);
             n->pauseActions();
             return n;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Clears out the listeners of the case before, which would otherwise add their own words
        // to this one.
        dispatcher().reset();
        heard.clear();
        std::vector<Ref<Node>> keep;
        Node* away = c.place(stage(), keep);
        keep.emplace_back(away);
        // Guards the cases themselves: a node that is in the running scene and not paused would
        // prove nothing here.
        ASSERT_TRUE(away->scene() != stage() || away->actionsPaused());
        dispatcher().addListener(recorder("away", true), away);
        // The control shows that the tap was really dispatched, so the silence of the other
        // listener means something.
        listeningNode(stage(), "control", false);
        tap(kPoint);
        EXPECT_EQ(joined(heard), "control:began");
    }
}

TEST_F(Dispatcher, AListenerGoesWithItsNode) {
    auto* n = make<Node>();
    stage()->addChild(n);
    Weak<TouchListener> watch(recorder("n", true));
    dispatcher().addListener(watch.get(), n);
    // Empties the pool of the reference that make left on the node, so the scene is its only owner
    // when it is removed below.
    AutoreleasePool::current().drain();
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
    n->removeFromParent();
    AutoreleasePool::current().drain();
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    // The next frame lets go of the listener itself.
    frames(1);
    EXPECT_TRUE(watch.expired());
}

TEST_F(Dispatcher, ADisabledListenerHearsNothingUntilEnabledAgain) {
    auto* l = recorder("a", true);
    dispatcher().addListener(l, stage());
    // Disabling leaves the registration in place, which is why enabling it again is enough and no
    // second addListener follows.
    l->setEnabled(false);
    tap(kPoint);
    EXPECT_TRUE(heard.empty());
    l->setEnabled(true);
    tap(kPoint);
    EXPECT_EQ(joined(heard), "a:began a:ended");
}

TEST_F(Dispatcher, RemovingEveryListenerKeepsTheInternalOnes) {
    auto* runner = recorder("runner", false);
    runner->setInternal(true);
    dispatcher().addFixedListener(runner, -100);
    listeningNode(stage(), "game", true);
    auto* keys = make<KeyListener>();
    // A listener of another kind, to show that the removal is not limited to touches. Of the three
    // registered, only the internal one is left.
    dispatcher().addFixedListener(keys, 3);

    dispatcher().removeAllListeners();
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
    tap(kPoint);
    EXPECT_EQ(joined(heard), "runner:began");
}

TEST_F(Dispatcher, EachFingerEndsAtTheListenerThatClaimedIt) {
    auto leftOnly = recorder("left", true);
    auto began = leftOnly->onBegan;
    // Wraps the recorder's own function. The position is tested first, so a finger on the right is
    // refused without leaving a word in the list.
    leftOnly->onBegan = [began](const Touch& t) { return t.location.x < 320 && began(t); };
    dispatcher().addListener(leftOnly, stage());
    auto* sceneNode = listeningNode(stage(), "any", true);
    sceneNode->setLocalZOrder(-1);  // behind the stage: the stage's listener is asked first

    // Finger 0 at x 100 is claimed and swallowed by left. Finger 1 at x 500 is refused there and
    // goes on to any. They lift in the opposite order, so each end has to be matched by finger and
    // not by sequence.
    down({100, 100}, 0);
    down({500, 100}, 1);
    up({500, 100}, 1);
    up({100, 100}, 0);
    EXPECT_EQ(joined(heard), "left:began any:began any:ended left:ended");
}

TEST_F(Dispatcher, ATouchCarriesItsStartAndPreviousPoints) {
    std::vector<Touch> seen;
    auto* l = make<TouchListener>();
    // Returning true claims the touch. Without that the move and the end would not arrive and only
    // one entry would be seen.
    l->onBegan = [&](const Touch& t) { seen.push_back(t); return true; };
    l->onMoved = [&](const Touch& t) { seen.push_back(t); };
    l->onEnded = [&](const Touch& t) { seen.push_back(t); };
    dispatcher().addListener(l, stage());
    down({10, 10});
    move({15, 12});
    up({20, 30});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].start, Vec2(10, 10));
    // The previous point is that of the move, not of the down, while the start stays at the first
    // point throughout. The move's delta is likewise 15 - 10 and 12 - 10.
    EXPECT_EQ(seen[2].previous, Vec2(15, 12));
    EXPECT_EQ(seen[2].location, Vec2(20, 30));
    EXPECT_EQ(seen[1].delta(), Vec2(5, 2));
}

// --- transitions and the trace ---------------------------------------------------------------

TEST_F(Dispatcher, TouchesAndKeysDuringASceneFadeReachNoOne) {
    stage();
    auto* next = make<Scene>();
    listeningNode(next, "next", true);
    auto* keys = make<KeyListener>();
    keys->onKey = [this](Key) { heard.push_back("key"); };
    dispatcher().addListener(keys, next);
    recordTrace();

    Director::instance().replaceScene(next);
    ASSERT_TRUE(Director::instance().inTransition());
    down(kPoint);
    back();
    advance(0.5);
    // Makes sure that half a second outlasts the fade, so the up below arrives when input is being
    // delivered again.
    ASSERT_FALSE(Director::instance().inTransition());
    // The down was dropped: so is the rest of that touch, even after the fade.
    up(kPoint);
    EXPECT_TRUE(heard.empty());

    tap(kPoint);
    back();
    EXPECT_EQ(joined(heard), "next:began next:ended key");
    auto touches = traceOf("touch");
    // Dropped input is still traced: the first two lines are the touch begun during the fade, the
    // last two the tap after it.
    ASSERT_EQ(touches.size(), 4u);
    EXPECT_NE(touches[0].find(R"("phase":"down","x":100,"y":200,"claimed":false,"dropped":true)"), std::string::npos);
    EXPECT_NE(touches[1].find(R"("phase":"up","x":100,"y":200,"dropped":true)"), std::string::npos);
    // The pattern ends with the closing brace, so it also proves that no dropped field follows.
    EXPECT_NE(touches[2].find(R"("phase":"down","x":100,"y":200,"claimed":true})"), std::string::npos);
    EXPECT_NE(touches[3].find(R"("phase":"up","x":100,"y":200})"), std::string::npos);
    auto keyLines = traceOf("key");
    ASSERT_EQ(keyLines.size(), 2u);
    EXPECT_NE(keyLines[0].find(R"("key":"back","dropped":true})"), std::string::npos);
    EXPECT_NE(keyLines[1].find(R"("key":"back"})"), std::string::npos);
}

TEST_F(Dispatcher, TheTraceTellsWhetherADownWasClaimed) {
    listeningNode(stage(), "refuser", false);
    recordTrace();
    down({1.5f, 2});
    move({3, 4});
    cancel({3, 4});
    auto lines = traceOf("touch");
    ASSERT_EQ(lines.size(), 3u);
    // Only the down carries the claimed field. The patterns for the move and the cancel close
    // right after the coordinates.
    EXPECT_NE(lines[0].find(R"("phase":"down","x":1.5,"y":2,"claimed":false})"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("phase":"move","x":3,"y":4})"), std::string::npos);
    EXPECT_NE(lines[2].find(R"("phase":"cancel","x":3,"y":4})"), std::string::npos);
}

TEST_F(Dispatcher, QueuedInputWaitsForTheNextFrame) {
    listeningNode(stage(), "a", true);
    dispatcher().queueTouch(TouchPhase::Down, kPoint);
    // Both phases wait for the same frame, which must deliver them in the order they were queued.
    dispatcher().queueTouch(TouchPhase::Up, kPoint);
    EXPECT_TRUE(heard.empty());
    frames(1);
    EXPECT_EQ(joined(heard), "a:began a:ended");
}

// --- keys and tilt ------------------------------------------------------------------------------

TEST_F(Dispatcher, TheBackKeyReachesEveryKeyListenerInOrder) {
    auto keyRecorder = [this](const std::string& name) {
        auto* l = make<KeyListener>();
        // The name is captured by value, because the parameter it refers to is gone by the time a
        // key arrives.
        l->onKey = [this, name](Key k) { heard.push_back(name + ":" + keyName(k)); };
        return l;
    };
    // Registered out of order on purpose of the check: fixed listeners below zero come first, then
    // the tree, then fixed ones above. No key listener stops the key for the others.
    dispatcher().addFixedListener(keyRecorder("dialog"), 3);
    dispatcher().addListener(keyRecorder("layer"), stage());
    dispatcher().addFixedListener(keyRecorder("first"), -2);
    recordTrace();
    back();
    EXPECT_EQ(joined(heard), "first:back layer:back dialog:back");
    // One key press gives one trace line, however many listeners heard it.
    ASSERT_EQ(traceOf("key").size(), 1u);
    EXPECT_NE(traceOf("key")[0].find(R"("ev":"key","key":"back"})"), std::string::npos);
}

TEST_F(Dispatcher, AFixedListenerWithAnOwnerGoesWithIt) {
    auto* owner = make<Node>();
    stage()->addChild(owner);
    int calls = 0;
    auto* l = make<KeyListener>();
    l->onKey = [&](Key) { ++calls; };
    // The owner decides how long the listener stays, while its place in the order still comes from
    // the priority.
    dispatcher().addFixedListener(l, 3, owner);
    back();
    owner->removeFromParent();
    back();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dispatcher().listenerCount(ListenerKind::Key), 0u);
}

TEST_F(Dispatcher, TiltReachesListenersOnlyWhileTheAccelerometerIsOn) {
    std::vector<double> xs;
    auto* l = make<AccelerationListener>();
    l->onAcceleration = [&](const Acceleration& a) { xs.push_back(a.x); };
    dispatcher().addListener(l, stage());
    // Sent while the accelerometer is off, this reading is dropped and not kept for later, so 0.1
    // does not show up after the switch.
    dispatcher().dispatchAcceleration(0.1, 0, -1);
    dispatcher().setAccelerometerEnabled(true);
    dispatcher().dispatchAcceleration(0.2, 0, -1);
    EXPECT_EQ(xs, std::vector<double>{0.2});
}
