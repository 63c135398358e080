// Reference counting: the frame's autorelease pool and weak handles.

#include <functional>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace loom;

namespace {

// Knows when it dies, so a test can tell "released" from "still here".
class Tracked : public Object {
public:
    explicit Tracked(int& deaths) : deaths_(deaths) {}
    ~Tracked() override { ++deaths_; }

private:
    int& deaths_;
};

}  // namespace

class ObjectTest : public loom::testing::EngineTest {
protected:
    int deaths = 0;
};

TEST_F(ObjectTest, AMadeObjectDiesAtTheNextDrainUnlessRetained) {
    Tracked* loose = make<Tracked>(deaths);
    Tracked* kept = make<Tracked>(deaths);
    kept->retain();
    EXPECT_EQ(deaths, 0) << "alive until the frame ends";
    frames(1);
    EXPECT_EQ(deaths, 1);
    Weak<Tracked> watchKept(kept);
    EXPECT_FALSE(watchKept.expired());
    kept->release();
    EXPECT_EQ(deaths, 2);
    (void)loose;
}

TEST_F(ObjectTest, ARefHoldsAndReleasesItsObject) {
    Ref<Tracked> held(make<Tracked>(deaths));
    frames(1);
    EXPECT_EQ(deaths, 0);
    Ref<Tracked> copy = held;
    held.reset();
    EXPECT_EQ(deaths, 0);
    copy = Ref<Tracked>();
    EXPECT_EQ(deaths, 1);
    Ref<Tracked> adopted = Ref<Tracked>::adopt(new Tracked(deaths));
    EXPECT_EQ(adopted->referenceCount(), 1u);
    adopted.reset();
    EXPECT_EQ(deaths, 2);
}

TEST_F(ObjectTest, MakingAnActionThroughMakeDoesNotReleaseItTwice) {
    // Actions pool themselves when built; make<> must not pool them a second time.
    int64_t before = Object::liveCount();
    size_t pooled = AutoreleasePool::current().size();
    Delay* wait = make<Delay>(1.0);
    EXPECT_EQ(wait->referenceCount(), 1u);
    EXPECT_EQ(AutoreleasePool::current().size(), pooled + 1);
    AutoreleasePool::current().drain();
    EXPECT_EQ(Object::liveCount(), before);
}

TEST_F(ObjectTest, AWeakHandleReadsNullOnceItsObjectIsDestroyed) {
    Weak<Tracked> watch(make<Tracked>(deaths));
    Weak<Tracked> copy = watch;
    EXPECT_NE(watch.get(), nullptr);
    frames(1);
    EXPECT_EQ(watch.get(), nullptr);
    EXPECT_TRUE(copy.expired());
    EXPECT_FALSE(static_cast<bool>(copy));
    Weak<Tracked> none;
    EXPECT_TRUE(none.expired());
}

TEST_F(ObjectTest, ALateCallbackThroughAWeakHandleFindsNothingToCall) {
    // A reply that arrives after its screen has gone: the screen is never touched.
    struct Screen : Node {
        int replies = 0;
    };
    Screen* screen = make<Screen>();
    stage()->addChild(screen);
    frames(1);  // from here on the scene is its only owner
    Weak<Screen> weak(screen);
    std::vector<std::function<void()>> pending;
    auto reply = [weak] {
        if (Screen* s = weak.get()) ++s->replies;
    };
    pending.push_back(reply);
    pending.back()();
    EXPECT_EQ(screen->replies, 1);
    screen->removeFromParent();
    pending.push_back(reply);
    pending.back()();  // under the address sanitizer a touch of the dead screen would fail here
    EXPECT_TRUE(weak.expired());
}

TEST_F(ObjectTest, ADestructorThatHoldsItsOwnObjectDoesNotDeleteItTwice) {
    struct SelfHolding : Tracked {
        using Tracked::Tracked;
        ~SelfHolding() override { Ref<Object> self(this); }
    };
    make<SelfHolding>(deaths);
    frames(1);  // under the address sanitizer a second delete fails here
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, ObjectsReleasedDuringADrainThatPoolOthersFreeThemAtTheNextDrain) {
    struct Parent : Object {
        explicit Parent(Object* c) : child(c) {}
        ~Parent() override { child->autorelease(); }
        Object* child;
    };
    auto* child = new Tracked(deaths);  // its creation reference passes to the parent
    make<Parent>(child);
    AutoreleasePool::current().drain();
    EXPECT_EQ(deaths, 0);
    AutoreleasePool::current().drain();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, NestedPoolsDrainTheirOwnObjectsAndEndInAnyOrder) {
    Tracked* outer = make<Tracked>(deaths);
    {
        AutoreleasePool inner;
        make<Tracked>(deaths);
        EXPECT_EQ(&AutoreleasePool::current(), &inner);
    }
    EXPECT_EQ(deaths, 1) << "the inner pool drained as it ended";
    auto* first = new AutoreleasePool();
    auto* second = new AutoreleasePool();
    delete first;  // out of order: the other must become the current pool, not a freed one
    EXPECT_EQ(&AutoreleasePool::current(), second);
    delete second;
    frames(1);
    EXPECT_EQ(deaths, 2);
    (void)outer;
}
