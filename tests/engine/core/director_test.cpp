// The director: the first scene, the 0.5 s fade between scenes, pausing the frame
// loop and ending the run.

#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace loom;

namespace {

// A scene that notes when it enters, finishes its entry and leaves.
class NotedScene : public Scene {
public:
    // The notes go into the caller's list by reference, so all scenes of a test write to one list
    // in the order things happen. That list must outlive the scene's last callback.
    NotedScene(std::string name, std::vector<std::string>& notes) : notes_(notes) { setLabel(std::move(name)); }
    // Here and in the two handlers below the base class runs first, so the note is made after its
    // work is done.
    void onEnter() override {
        Scene::onEnter();
        note("enter");
    }
    void onEntryFinished() override {
        Scene::onEntryFinished();
        note("ready");
    }
    void onExit() override {
        Scene::onExit();
        note("exit");
    }

private:
    // A note reads like "Level enter @30", with the frame number last. At 30 frames a second that
    // is 1.0 s.
    void note(const char* what) { notes_.push_back(label() + " " + what + " @" + std::to_string(Clock::frame())); }
    std::vector<std::string>& notes_;
};

}  // namespace

class DirectorTest : public loom::testing::EngineTest {
protected:
    std::vector<std::string> notes;
    Director& director() { return Director::instance(); }
    NotedScene* scene(const char* name) { return make<NotedScene>(name, notes); }

    // Starts `next` from inside the frame at `seconds`, as a game's call step does.
    void replaceAt(double seconds, Scene* next) {
        // Until the call runs, nothing else need own the new scene, and a frame's pool drain could
        // free it. The callback copies this reference and so keeps the scene alive.
        Ref<Scene> keep(next);
        Node* n = addNode({}, director().runningScene());
        // Delay takes a length, not a time of day, hence the subtraction. The node hangs in the
        // running scene, so a first scene must already be running.
        n->run(new Sequence({new Delay(seconds - now()), new Call([keep] { Director::instance().replaceScene(keep.get()); })}));
    }
};

TEST_F(DirectorTest, TheFirstSceneEntersAndFinishesItsEntryAtOnce) {
    loom::testing::TraceCapture trace;
    director().runFirstScene(scene("Title"));
    // There is no scene to fade from, so both phases fall on frame 0.
    EXPECT_EQ(notes, (std::vector<std::string>{"Title enter @0", "Title ready @0"}));
    EXPECT_FALSE(director().inTransition());
    EXPECT_EQ(trace.of("scene"), (std::vector<std::string>{
                                     R"({"t":0.000,"ev":"scene","name":"Title","phase":"enter"})",
                                     R"({"t":0.000,"ev":"scene","name":"Title","phase":"ready"})"}));
}

TEST_F(DirectorTest, AReplacementEntersAtTheFadeStartAndIsReadyHalfASecondLater) {
    director().runFirstScene(scene("Map"));
    // A weak reference does not keep the old scene alive, so it can show when the director lets
    // go.
    Weak<Scene> oldScene(director().runningScene());
    replaceAt(1.0, scene("Level"));
    // The capture starts after Map has entered, so only the three events of the change are in it.
    loom::testing::TraceCapture trace;
    advanceTo(1.0);
    EXPECT_TRUE(director().inTransition());
    EXPECT_EQ(director().outgoingScene(), oldScene.get());
    // One frame before the end, at frame 44, the fade must still be on.
    advanceTo(1.5 - 1.0 / 30.0);
    EXPECT_TRUE(director().inTransition());
    advanceTo(1.5);
    EXPECT_FALSE(director().inTransition());
    EXPECT_TRUE(oldScene.expired()) << "the old scene is released when the fade ends";
    // Level enters at frame 30 but Map exits only at 45, so both scenes exist for 15 frames. On
    // the last of them the old scene's exit comes before the new one's ready.
    EXPECT_EQ(notes, (std::vector<std::string>{"Map enter @0", "Map ready @0", "Level enter @30", "Map exit @45",
                                               "Level ready @45"}));
    EXPECT_EQ(trace.of("scene"), (std::vector<std::string>{
                                     R"({"t":1.000,"ev":"scene","name":"Level","phase":"enter"})",
                                     R"({"t":1.500,"ev":"scene","name":"Map","phase":"exit"})",
                                     R"({"t":1.500,"ev":"scene","name":"Level","phase":"ready"})"}));
}

TEST_F(DirectorTest, TheOutgoingSceneStopsAdvancingWhenTheFadeStarts) {
    director().runFirstScene(scene("Map"));
    Node* hut = addNode({0, 0}, director().runningScene());
    // The hut moves 30 units a second, so it stands at 30 when the fade starts.
    hut->run(new MoveBy(2.0, {60, 0}));
    replaceAt(1.0, scene("Level"));
    advanceTo(1.0);
    float frozen = hut->position().x;
    EXPECT_NEAR(frozen, 30.0f, 1e-3);
    advanceTo(1.4);
    // The comparison is exact on purpose: not even one small step may follow.
    EXPECT_EQ(hut->position().x, frozen);
}

TEST_F(DirectorTest, ANodeAddedToTheOutgoingSceneStandsStillToo) {
    // A late reply may still hang something on the screen that is fading out.
    director().runFirstScene(scene("Map"));
    director().replaceScene(scene("Level"));
    Node* late = addNode({0, 0}, director().outgoingScene());
    // The move needs 0.2 s and is given 0.4 s, so it would have finished if it ran at all. The
    // fade lasts 0.5 s, so the outgoing scene is still there to be checked.
    late->run(new MoveBy(0.2, {10, 0}));
    advance(0.4);
    EXPECT_EQ(late->position(), Vec2(0, 0));
}

TEST_F(DirectorTest, TheNewScenesActionsCountFromTheFadeStart) {
    director().runFirstScene(scene("Map"));
    NotedScene* level = scene("Level");
    int fired = 0;
    // Built at once, run a second later: its waits count from the entry, not from here.
    Node* clock = addNode({}, level);
    clock->run(new Sequence({new Delay(1.0), new Call([&] { ++fired; })}));
    replaceAt(1.0, level);
    // Entry at 1.0 plus a wait of 1.0 makes 2.0. Had the wait counted from when the scene was
    // built, it would have fired at 1.0 already.
    advanceTo(1.96);
    EXPECT_EQ(fired, 0);
    advanceTo(2.0);
    EXPECT_EQ(fired, 1);
}

TEST_F(DirectorTest, AChangeAskedForOutsideAFrameStartsAtOnce) {
    director().runFirstScene(scene("Reset"));
    advance(0.4);
    director().replaceScene(scene("Splash"));
    EXPECT_TRUE(director().inTransition());
    // 0.4 s is 12 frames, and the fade adds 15, which gives the 27 below.
    EXPECT_EQ(notes.back(), "Splash enter @12");
    advance(0.5);
    EXPECT_EQ(notes.back(), "Splash ready @27");
}

TEST_F(DirectorTest, NothingAdvancesWhilePausedAndResumingGoesOnFromThere) {
    director().runFirstScene(scene("Level"));
    Node* n = addNode({0, 0}, director().runningScene());
    n->run(new MoveBy(1.0, {30, 0}));
    advanceTo(0.5);
    director().pause();
    // These 30 frames would be a full second, yet the clock stays at 0.5 and the node halfway, at
    // 15.
    frames(30);
    EXPECT_TRUE(director().isPaused());
    EXPECT_DOUBLE_EQ(now(), 0.5);
    EXPECT_NEAR(n->position().x, 15.0f, 1e-3);
    director().resume();
    // The 15 frames are the half second still owed, so the move ends exactly at 30.
    frames(15);
    EXPECT_EQ(n->position(), Vec2(30, 0));
}

TEST_F(DirectorTest, APauseDuringTheFadeHoldsTheFade) {
    director().runFirstScene(scene("Map"));
    director().replaceScene(scene("Level"));
    advance(0.2);
    director().pause();
    // A second of paused frames is twice the length of the fade. Only the 0.2 s before and the 0.3
    // s after count towards it.
    frames(30);
    director().resume();
    EXPECT_TRUE(director().inTransition());
    advance(0.3);
    EXPECT_FALSE(director().inTransition());
}

TEST_F(DirectorTest, EndingTheRunStopsTheFrames) {
    director().runFirstScene(scene("Level"));
    advance(0.1);
    director().end(3);
    frames(10);
    EXPECT_TRUE(director().hasEnded());
    EXPECT_EQ(director().exitStatus(), 3);
    // 0.1 s is 3 frames, and the 10 asked for after the end add none. That the exit status is also
    // 3 is a coincidence.
    EXPECT_EQ(Clock::frame(), 3);
}

TEST_F(DirectorTest, NothingLeaksOnceTheScenesAreTornDown) {
    int64_t before = Object::liveCount();
    director().runFirstScene(scene("Map"));
    Node* hut = addNode({}, director().runningScene());
    hut->run(new RepeatForever(new Sequence({new MoveBy(0.5, {0, 10}), new MoveBy(0.5, {0, -10})})));
    // Only 2 s are played, so the 9 s waits never finish. Teardown has to release the pending
    // actions and whatever they hold.
    hut->run(new Sequence({new Delay(9.0), new CallWithData([](Node*, Object*) {}, make<Node>())}));
    Scheduler::instance().schedule(hut, this, [](double) {});
    Node* waiting = make<Node>();
    // This makes a cycle: the node holds its action, and the action's callback holds the node.
    // Reference counts alone would never free them, so teardown must drop the action.
    waiting->run(new Sequence({new Delay(9.0), new Call([keep = Ref<Node>(waiting)] {})}));
    hut->addChild(waiting);
    replaceAt(1.0, scene("Level"));
    advance(1.0);
    Node* gift = addNode({}, director().runningScene());
    gift->run(new RepeatForever(new RotateBy(1.0, 90.0f)));
    advance(1.0);
    director().reset();
    // Objects whose last reference is held by the pool are freed only here, so the count is read
    // after the drain.
    AutoreleasePool::current().drain();
    EXPECT_EQ(Object::liveCount(), before);
    // The callback scheduled on hut was never removed by hand, so its entry must go with the
    // teardown.
    EXPECT_EQ(Scheduler::instance().targetCount(), 0u);
}
