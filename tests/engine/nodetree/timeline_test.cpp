/*
 * Plays timelines over node trees and checks the frame, the node values, the callbacks and the
 * traces after a known number of game frames. Timeline::create() reads the keys, run() binds their
 * tracks to the node it is called on and those below, and play() or gotoFrameAndPause() chooses
 * the frame. The choice may come before run(), but values reach the nodes only once the timeline
 * is attached. From then on each game frame moves a playing timeline by its frame rate divided by
 * 30, as long as the node is in the scene. Later parts check single keyframe values and broken
 * timeline text.
 */
#include <gmock/gmock.h>

#include <functional>

#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/sprite.h"
#include "support/nodetree_fixture.h"

using namespace loom;

namespace {

// girl.csb at the default 60 fps: two frames pass in each 1/30 s game frame.
// breathing [0, 29] scales "body" and blinks "eyes"; pop [30, 60] turns "arm" from 0
// to 90; wave [70, 100] moves "body" and turns "arm" from frame 80 on.
struct Rig {
    Node* root = nullptr;
    Ref<Timeline> timeline;
};

}  // namespace

class TimelinePlaying : public loom::testing::NodeTreeTest {
protected:
    // Adds the tree to the stage before running the timeline, since a timeline on a node outside
    // the scene does not advance. The tree and the timeline come from the same file, so the track
    // names match the nodes.
    Rig rig(const char* file = "girl.csb") {
        Rig r{NodeTree::load(file), Timeline::create(file)};
        stage()->addChild(r.root);
        r.root->run(r.timeline.get());
        return r;
    }
    static Node* at(Rig& r, const char* path) { return r.root->findPath(path); }
};

// pop spans [30, 60]: 14 game frames of two steps each reach 30 + 28 = 58, and the fifteenth lands
// on 60 and ends it. The callback runs in that same game frame, and the 20 idle ones after it must
// not run it again.
TEST_F(TimelinePlaying, AnAnimationPlayedOnceStopsOnItsLastFrameAndStaysThere) {
    Rig r = rig();
    std::vector<std::string> finished;
    r.timeline->setOnFinished([&](const std::string& name) { finished.push_back(name); });
    r.timeline->play("pop", false);
    EXPECT_EQ(r.timeline->currentFrame(), 30);
    frames(14);
    EXPECT_EQ(r.timeline->currentFrame(), 58);
    EXPECT_TRUE(r.timeline->isPlaying());
    EXPECT_TRUE(finished.empty());
    frames(1);
    EXPECT_EQ(r.timeline->currentFrame(), 60);
    EXPECT_FALSE(r.timeline->isPlaying());
    EXPECT_THAT(finished, ::testing::ElementsAre("pop"));
    frames(20);
    EXPECT_EQ(r.timeline->currentFrame(), 60);
    EXPECT_FLOAT_EQ(at(r, "arm")->rotation(), 90.0f);
    EXPECT_EQ(finished.size(), 1u);
}

// breathing counts 0 to 29 as 30 frames, so its last frame is held for a full step: 15 game frames
// make 30, which wraps to 0. Ten seconds are 600 frames, or exactly 20 loops, which is why the
// frame is 2 both before and after. A loop has no end, so the finished callback stays silent.
TEST_F(TimelinePlaying, ALoopShowsItsLastFrameThenStartsAgainFromTheFirst) {
    Rig r = rig();
    bool finished = false;
    r.timeline->setOnFinished([&](const std::string&) { finished = true; });
    r.timeline->play("breathing", true);
    frames(14);
    EXPECT_EQ(r.timeline->currentFrame(), 28);
    frames(1);
    EXPECT_EQ(r.timeline->currentFrame(), 0);
    frames(1);
    EXPECT_EQ(r.timeline->currentFrame(), 2);
    advance(10.0);  // 20 whole loops later
    EXPECT_EQ(r.timeline->currentFrame(), 2);
    EXPECT_TRUE(r.timeline->isPlaying());
    EXPECT_FALSE(finished);
}

TEST_F(TimelinePlaying, FractionsOfFramesCarryOverAtTheFilesFrameRate) {
    Node* root = NodeTree::loadFromString(R"({"root": {"name": "r"}})");
    Ref<Timeline> t = Timeline::createFromString(R"({"timeline": {"fps": 45, "animations": {"long": [0, 5000]}}})");
    stage()->addChild(root);
    root->run(t.get());
    t->play("long", false);
    // 1.5 frames a game frame.
    std::vector<int> seen;
    // The exact positions are 1.5, 3, 4.5 and 6, and currentFrame() gives the whole part. The
    // fraction has to be carried: dropping it each time would advance one frame at a time, giving
    // 1, 2, 3, 4.
    for (int i = 0; i < 4; ++i) {
        frames(1);
        seen.push_back(t->currentFrame());
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(1, 3, 4, 6));
    // Four game frames have passed, so this brings the total to 60 s, and 60 x 45 = 2700. Rounding
    // that adds up over the 1800 game frames would show here.
    advance(60.0 - 4.0 / 30.0);
    EXPECT_EQ(t->currentFrame(), 2700);
}

TEST_F(TimelinePlaying, PauseKeepsTheCurrentFrameAndResumeGoesOnFromIt) {
    Rig r = rig();
    r.timeline->play("breathing", true);
    frames(5);
    ASSERT_EQ(r.timeline->currentFrame(), 10);
    r.timeline->pause();
    float scale = at(r, "body")->scaleX();
    frames(10);
    EXPECT_EQ(r.timeline->currentFrame(), 10);
    EXPECT_FALSE(r.timeline->isPlaying());
    EXPECT_FLOAT_EQ(at(r, "body")->scaleX(), scale);
    r.timeline->resume();
    frames(1);
    // Two on from 10: the ten game frames spent paused are not made up for.
    EXPECT_EQ(r.timeline->currentFrame(), 12);
    EXPECT_TRUE(r.timeline->isPlaying());
}

TEST_F(TimelinePlaying, PlayingOnAPausedTimelineStartsThatAnimationPlaying) {
    Rig r = rig();
    r.timeline->play("pop", false);
    frames(3);
    r.timeline->pause();
    r.timeline->play("wave", false);
    EXPECT_TRUE(r.timeline->isPlaying());
    EXPECT_EQ(r.timeline->currentFrame(), 70);
    frames(1);
    EXPECT_EQ(r.timeline->currentFrame(), 72);
}

TEST_F(TimelinePlaying, PlayingAnotherAnimationReplacesTheOneThatIsPlaying) {
    Rig r = rig();
    std::vector<std::string> finished;
    r.timeline->setOnFinished([&](const std::string& name) { finished.push_back(name); });
    r.timeline->play("breathing", true);
    frames(5);
    float breathed = at(r, "body")->scaleX();
    r.timeline->play("pop", false);
    EXPECT_EQ(r.timeline->currentAnimation(), "pop");
    EXPECT_EQ(r.timeline->currentFrame(), 30);
    frames(15);
    EXPECT_EQ(r.timeline->currentFrame(), 60);
    frames(20);
    // The loop does not come back, and pop never touches what only breathing keys.
    EXPECT_EQ(r.timeline->currentFrame(), 60);
    EXPECT_FLOAT_EQ(at(r, "body")->scaleX(), breathed);
    EXPECT_THAT(finished, ::testing::ElementsAre("pop"));
}

TEST_F(TimelinePlaying, GotoFrameAndPauseShowsTheFrameAndResumeContinuesInsideTheAnimation) {
    Rig r = rig();
    r.timeline->play("breathing", true);
    frames(3);
    // 14 lies inside [0, 29], so breathing stays the current animation and resume() has something
    // to go on with. The frame's values are set by the call itself, before any game frame passes.
    r.timeline->gotoFrameAndPause(14);
    EXPECT_EQ(r.timeline->currentFrame(), 14);
    EXPECT_FALSE(r.timeline->isPlaying());
    EXPECT_FLOAT_EQ(at(r, "body")->scaleX(), 1.1f);
    EXPECT_FLOAT_EQ(at(r, "body")->scaleY(), 0.9f);
    frames(5);
    EXPECT_EQ(r.timeline->currentFrame(), 14);
    r.timeline->resume();
    frames(1);
    EXPECT_EQ(r.timeline->currentFrame(), 16);
    EXPECT_EQ(r.timeline->currentAnimation(), "breathing");
}

TEST_F(TimelinePlaying, GotoAFrameOutsideTheAnimationLeavesNoneToResume) {
    Rig r = rig();
    r.timeline->play("breathing", true);
    // 45 is outside breathing's [0, 29], so the current animation is cleared instead of being
    // continued from the nearest frame.
    r.timeline->gotoFrameAndPause(45);
    EXPECT_EQ(r.timeline->currentAnimation(), "");
    // Without an animation the whole timeline's keys count: halfway through pop's turn.
    EXPECT_FLOAT_EQ(at(r, "arm")->rotation(), 45.0f);
    r.timeline->resume();
    frames(3);
    EXPECT_FALSE(r.timeline->isPlaying());
    EXPECT_EQ(r.timeline->currentFrame(), 45);
}

TEST_F(TimelinePlaying, AFrameChosenBeforeTheTimelineRunsIsShownWhenItIsAttached) {
    Node* root = NodeTree::load("girl.csb");
    Ref<Timeline> t = Timeline::create("girl.csb");
    // Only remembered for now: the timeline has no nodes yet, so the arm stays at 0. run() then
    // applies frame 60 at once, and the arm is at 90 before a game frame passes.
    t->gotoFrameAndPause(60);
    EXPECT_FLOAT_EQ(root->childByName("arm")->rotation(), 0.0f);
    stage()->addChild(root);
    root->run(t.get());
    EXPECT_FLOAT_EQ(root->childByName("arm")->rotation(), 90.0f);
    frames(5);
    EXPECT_EQ(t->currentFrame(), 60);
    t->play("breathing", true);
    frames(1);
    EXPECT_EQ(t->currentFrame(), 2);
}

TEST_F(TimelinePlaying, AnUnknownAnimationIsAMissAndLeavesNothingPlaying) {
    Rig r = rig();
    EXPECT_TRUE(r.timeline->hasAnimation("pop"));
    EXPECT_FALSE(r.timeline->hasAnimation("dance"));
    r.timeline->play("breathing", true);
    frames(2);
    // The failed play() still stops breathing, which stays at frame 4 after its two game frames.
    // The miss is named by file and animation, and the only start traced is the one of breathing.
    r.timeline->play("dance", true);
    EXPECT_TRUE(missed(MissKind::Animation, "girl.csb:dance"));
    EXPECT_FALSE(r.timeline->isPlaying());
    frames(3);
    EXPECT_EQ(r.timeline->currentFrame(), 4);
    EXPECT_EQ(animTraces().size(), 1u);
}

TEST_F(TimelinePlaying, PropertiesNoKeyTouchesKeepWhatTheCodeSet) {
    Rig r = rig();
    Node* body = at(r, "body");
    Node* arm = at(r, "arm");
    body->setPosition(5, 5);
    body->setOpacity(100);
    arm->setRotation(12);
    r.timeline->play("breathing", true);
    advance(2.0);
    EXPECT_EQ(body->position(), Vec2(5, 5));
    EXPECT_EQ(body->opacity(), 100);
    EXPECT_FLOAT_EQ(arm->rotation(), 12.0f);
    // wave keys the arm from frame 80 only: until then the arm is the code's.
    r.timeline->play("wave", false);
    // Only keys inside the playing animation's range count. Otherwise pop's last value would hold
    // the arm at 90 degrees here at frame 78.
    frames(4);
    EXPECT_EQ(r.timeline->currentFrame(), 78);
    EXPECT_FLOAT_EQ(arm->rotation(), 12.0f);
    frames(1);
    EXPECT_FLOAT_EQ(arm->rotation(), 0.0f);
}

TEST_F(TimelinePlaying, AKeyedValueIsSetWhenItsFrameIsReachedAndTheCodeMayChangeItAfter) {
    Rig r = rig();
    auto* eyes = dynamic_cast<Sprite*>(at(r, "eyes"));
    ASSERT_NE(eyes, nullptr);
    r.timeline->play("breathing", true);
    eyes->setTexture("images/eyes_shut.png");
    frames(5);  // frame 10: the key at 0 was reached before the code's change
    // The size tells the textures apart: the shut image is 12 x 2 and the open one 12 x 8.
    EXPECT_EQ(eyes->contentSize(), Size(12, 2));
    frames(5);  // frame 20
    eyes->setTexture("images/eyes_open.png");
    frames(1);
    EXPECT_EQ(eyes->contentSize(), Size(12, 8));
    frames(2);  // frame 26
    EXPECT_EQ(eyes->contentSize(), Size(12, 8));
    eyes->setTexture("images/eyes_shut.png");
    frames(2);  // frame 0 again
    // 26 + 4 = 30 wraps to 0, which counts as reaching the key at 0 again, so the open texture
    // replaces the code's.
    EXPECT_EQ(eyes->contentSize(), Size(12, 8));
}

TEST_F(TimelinePlaying, ATimelineOnANodeOutsideTheSceneWaitsUntilTheNodeIsAdded) {
    Ref<Node> root = NodeTree::load("girl.csb");
    Ref<Timeline> t = Timeline::create("girl.csb");
    root->run(t.get());
    t->play("pop", false);
    stage();
    frames(10);
    // play() has set the first frame, but the ten game frames add nothing while the node is
    // outside the scene, and they are not made up for later: two more give 34.
    EXPECT_EQ(t->currentFrame(), 30);
    stage()->addChild(root.get());
    frames(2);
    EXPECT_EQ(t->currentFrame(), 34);
}

TEST_F(TimelinePlaying, StoppingTheNodesActionsStopsTheTimeline) {
    Rig r = rig();
    r.timeline->play("breathing", true);
    frames(2);
    // The timeline runs as an action of the root, so stopping the actions ends its advance: frame
    // 4 is kept, and so are the values already set.
    r.root->stopActions();
    float scale = at(r, "body")->scaleX();
    frames(5);
    EXPECT_EQ(r.timeline->currentFrame(), 4);
    EXPECT_FALSE(r.timeline->isPlaying());
    EXPECT_FLOAT_EQ(at(r, "body")->scaleX(), scale);
}

TEST_F(TimelinePlaying, TwoTimelinesFromOneFileRunSideBySideOnOneNode) {
    Rig r = rig();
    Ref<Timeline> idle = Timeline::create("girl.csb");
    r.root->run(idle.get());
    idle->play("breathing", true);
    r.timeline->play("pop", false);
    frames(7);
    EXPECT_EQ(idle->currentFrame(), 14);
    EXPECT_EQ(r.timeline->currentFrame(), 44);
    EXPECT_FLOAT_EQ(at(r, "body")->scaleX(), 1.1f);
    // Frame 44 is 14 of pop's 30 frames, and 14 / 30 x 90 = 42. Each timeline has a clock of its
    // own, so pausing idle below leaves pop running.
    EXPECT_FLOAT_EQ(at(r, "arm")->rotation(), 42.0f);
    idle->pause();
    frames(3);
    EXPECT_EQ(idle->currentFrame(), 14);
    EXPECT_EQ(r.timeline->currentFrame(), 50);
    idle->resume();
    frames(1);
    EXPECT_EQ(idle->currentFrame(), 16);
}

TEST_F(TimelinePlaying, EachAnimationStartIsTracedWithTheFileNodeNameAndLoop) {
    Rig r = rig();
    r.root->setName("mainGirl");
    r.timeline->play("breathing", true);
    r.timeline->play("pop", false);
    EXPECT_THAT(animTraces(),
                ::testing::ElementsAre(
                    R"({"t":0.000,"ev":"anim","file":"girl.csb","node":"mainGirl","name":"breathing","loop":true})",
                    R"({"t":0.000,"ev":"anim","file":"girl.csb","node":"mainGirl","name":"pop","loop":false})"));
}

TEST_F(TimelinePlaying, AnAnimationPlayedBeforeTheTimelineRunsIsTracedWhenItIsAttached) {
    Node* root = NodeTree::load("girl.csb");
    Ref<Timeline> t = Timeline::create("girl.csb");
    t->play("breathing", true);
    // There is no node to name in the trace yet, so the start is held back until run().
    EXPECT_TRUE(animTraces().empty());
    stage()->addChild(root);
    frames(3);
    root->run(t.get());
    EXPECT_THAT(animTraces(), ::testing::ElementsAre(::testing::HasSubstr(
                                  R"("ev":"anim","file":"girl.csb","node":"girl","name":"breathing","loop":true)")));
    frames(1);
    // Two, not eight: the three game frames before run() do not count.
    EXPECT_EQ(t->currentFrame(), 2);
}

TEST_F(TimelinePlaying, TheFinishedCallbackMayPlayTheNextAnimation) {
    Rig r = rig();
    Timeline* t = r.timeline.get();
    // Captures a plain pointer: a Ref held by the timeline's own callback would keep the timeline
    // alive for good. The rig's Ref keeps it valid here.
    t->setOnFinished([t](const std::string&) { t->play("breathing", true); });
    t->play("pop", false);
    frames(15);
    EXPECT_EQ(t->currentAnimation(), "breathing");
    // The callback runs while frame 60 is being handled, and the play() inside it must win: the
    // timeline is at breathing's first frame, not stopped at pop's last.
    EXPECT_EQ(t->currentFrame(), 0);
    frames(1);
    EXPECT_EQ(t->currentFrame(), 2);
    EXPECT_TRUE(t->isPlaying());
}

TEST_F(TimelinePlaying, TrackedNodesThatAreGoneAreSkipped) {
    Rig r = rig();
    r.timeline->play("pop", false);
    frames(2);
    at(r, "arm")->removeFromParent();
    // Releases what the pool still holds, so the arm is really destroyed and not just detached
    // while its track is still playing.
    AutoreleasePool::current().drain();
    frames(20);
    EXPECT_EQ(r.timeline->currentFrame(), 60);
}

TEST_F(TimelinePlaying, ATimelineKeptAfterItsNodeDiedDoesNothingHarmful) {
    Ref<Timeline> t = Timeline::create("girl.csb");
    {
        Ref<Node> root = NodeTree::load("girl.csb");
        stage()->addChild(root.get());
        root->run(t.get());
        t->play("breathing", true);
        // Drops the stage's hold on the tree. The last Ref goes at the closing brace, so the
        // timeline outlives the node it ran on.
        root->removeFromParent();
        AutoreleasePool::current().drain();
    }
    t->play("pop", false);
    t->gotoFrameAndPause(40);
    frames(3);
    EXPECT_EQ(t->currentFrame(), 40);
}

TEST_F(TimelinePlaying, ATimelineFromAMissingFileHasNoAnimations) {
    Ref<Timeline> t = Timeline::create("nowhere.csb");
    EXPECT_TRUE(missed(MissKind::File, "nowhere.csb"));
    EXPECT_TRUE(t->animationNames().empty());
    Node* n = make<Node>();
    stage()->addChild(n);
    n->run(t.get());
    t->play("breathing", true);
    EXPECT_TRUE(missed(MissKind::Animation, "nowhere.csb:breathing"));
    EXPECT_FALSE(t->isPlaying());
}

TEST_F(TimelinePlaying, ATrackWhoseNodeIsMissingWhereTheTimelineRunsIsAMiss) {
    // Has a body but no arm. The missing track is reported when the timeline attaches, and the
    // tracks that do find their node still play: frame 14 scales the body to 1.1.
    Node* stranger = NodeTree::loadFromString(R"({"root": {"name": "x", "children": [{"name": "body"}]}})");
    stage()->addChild(stranger);
    Ref<Timeline> t = Timeline::create("girl.csb");
    stranger->run(t.get());
    EXPECT_TRUE(missed(MissKind::Node, "girl.csb:arm"));
    t->play("breathing", true);
    frames(7);
    EXPECT_FLOAT_EQ(stranger->childByName("body")->scaleX(), 1.1f);
}

// --- keyframe values ---------------------------------------------------------------------

namespace {

// One text for both the tree and the timeline. Keys are pairs of a frame and a value, listed
// either directly or under "keys" beside the step flag, which turns blending off for that track.
// visible and texture hold their value without the flag. Tracks name a node directly, by a path
// such as right/bow where two nodes share a name, or by the root's own name.
constexpr const char* kDoll = R"({
  "root": {"name": "doll", "children": [
    {"name": "body"},
    {"type": "Sprite", "name": "eyes", "texture": "images/eyes_open.png"},
    {"name": "hand"},
    {"name": "left", "children": [{"name": "bow"}]},
    {"name": "right", "children": [{"name": "bow"}]}]},
  "timeline": {"animations": {"all": [0, 20]}, "tracks": {
    "doll": {"opacity": [[0, 255], [20, 55]]},
    "body": {"position": [[0, [0, 0]], [10, [100, 50]]],
             "scale": [[0, 1], [10, [2, 3]]],
             "rotation": [[0, 0], [20, 90]],
             "opacity": [[0, 0], [10, 255]],
             "color": [[0, [0, 0, 0]], [10, [200, 100, 50]]]},
    "eyes": {"visible": [[0, true], [6, false], [12, true]],
             "texture": [[0, "images/eyes_open.png"], [8, "images/eyes_shut.png"]]},
    "hand": {"position": {"step": true, "keys": [[0, [0, 0]], [10, [10, 10]]]}},
    "right/bow": {"rotation": [[0, 0], [20, 40]]}}}})";

struct KeyCase {
    const char* what;
    int frame;
    std::function<void(Node*)> check;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

}  // namespace

class TimelineKeyframes : public loom::testing::NodeTreeTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TimelineKeyframes, SetTheirPropertyAtTheFrame) {
    Node* doll = NodeTree::loadFromString(kDoll, "doll.csb");
    // The game may rename the file's root; its tracks follow the node they run on.
    doll->setName("mainDoll");
    Ref<Timeline> t = Timeline::createFromString(kDoll, "doll.csb");
    stage()->addChild(doll);
    doll->run(t.get());
    t->gotoFrameAndPause(GetParam().frame);
    GetParam().check(doll);
    EXPECT_TRUE(warnings.empty());
}

// Blended values are linear between two keys. At frame 4 the position is 4/10 of (100, 50), so
// (40, 20); opacity at frame 2 is 2/10 of 255, so 51; the root's opacity at 10 is halfway from 255
// to 55, so 155. The rows for held values test the frame before a key and the key itself, which
// pins the change to that exact frame.
INSTANTIATE_TEST_SUITE_P(
    Timeline, TimelineKeyframes,
    ::testing::Values(
        KeyCase{"position blends linearly", 4,
                [](Node* d) { EXPECT_EQ(d->childByName("body")->position(), Vec2(40, 20)); }},
        KeyCase{"position holds after the last key", 16,
                [](Node* d) { EXPECT_EQ(d->childByName("body")->position(), Vec2(100, 50)); }},
        KeyCase{"scale blends each axis", 5,
                [](Node* d) {
                    EXPECT_FLOAT_EQ(d->childByName("body")->scaleX(), 1.5f);
                    EXPECT_FLOAT_EQ(d->childByName("body")->scaleY(), 2.0f);
                }},
        KeyCase{"rotation blends", 10, [](Node* d) { EXPECT_FLOAT_EQ(d->childByName("body")->rotation(), 45.0f); }},
        KeyCase{"opacity blends", 2, [](Node* d) { EXPECT_EQ(d->childByName("body")->opacity(), 51); }},
        KeyCase{"colour blends each channel", 5,
                [](Node* d) { EXPECT_EQ(d->childByName("body")->color(), (Color3{100, 50, 25})); }},
        KeyCase{"visible holds before its next key", 5,
                [](Node* d) { EXPECT_TRUE(d->childByName("eyes")->isVisible()); }},
        KeyCase{"visible changes on its key", 6, [](Node* d) { EXPECT_FALSE(d->childByName("eyes")->isVisible()); }},
        KeyCase{"visible stays until the next key", 11,
                [](Node* d) { EXPECT_FALSE(d->childByName("eyes")->isVisible()); }},
        KeyCase{"texture holds before its next key", 7,
                [](Node* d) { EXPECT_EQ(d->childByName("eyes")->contentSize(), Size(12, 8)); }},
        KeyCase{"texture changes on its key", 8,
                [](Node* d) { EXPECT_EQ(d->childByName("eyes")->contentSize(), Size(12, 2)); }},
        KeyCase{"a step track holds before its next key", 9,
                [](Node* d) { EXPECT_EQ(d->childByName("hand")->position(), Vec2(0, 0)); }},
        KeyCase{"a step track changes on its key", 10,
                [](Node* d) { EXPECT_EQ(d->childByName("hand")->position(), Vec2(10, 10)); }},
        KeyCase{"a path picks one of two nodes with one name", 10,
                [](Node* d) {
                    EXPECT_FLOAT_EQ(d->findPath("right/bow")->rotation(), 20.0f);
                    EXPECT_FLOAT_EQ(d->findPath("left/bow")->rotation(), 0.0f);
                }},
        KeyCase{"the file's root name animates the node the timeline runs on", 10,
                [](Node* d) { EXPECT_EQ(d->opacity(), 155); }}),
    loom::testing::caseName<KeyCase>);

// Reaches its frames by playing instead of jumping: two game frames give 4, two more give 8. The
// visible key at 6 has then been passed and still holds.
TEST_F(TimelinePlaying, PlayingSetsTheSameValuesAsGoingToTheFrame) {
    Node* doll = NodeTree::loadFromString(kDoll, "doll.csb");
    Ref<Timeline> t = Timeline::createFromString(kDoll, "doll.csb");
    stage()->addChild(doll);
    doll->run(t.get());
    t->play("all", false);
    frames(2);
    EXPECT_EQ(doll->childByName("body")->position(), Vec2(40, 20));
    EXPECT_EQ(doll->childByName("eyes")->contentSize(), Size(12, 8));
    frames(2);
    EXPECT_EQ(doll->childByName("eyes")->contentSize(), Size(12, 2));
    EXPECT_FALSE(doll->childByName("eyes")->isVisible());
}

// --- broken timelines --------------------------------------------------------------------

struct BrokenTimeline {
    const char* what;
    const char* timeline;  // the "timeline" member
    const char* warning;
    std::function<void(Timeline*)> survives;
};

void PrintTo(const BrokenTimeline& c, std::ostream* os) { *os << c.what; }

class TimelineBrokenInput : public loom::testing::NodeTreeTest,
                            public ::testing::WithParamInterface<BrokenTimeline> {};

TEST_P(TimelineBrokenInput, LeavesOutTheBrokenPartWithAWarning) {
    // Puts the row's text in as the timeline member of a tree with one child a, which is the node
    // the rows' tracks name.
    std::string text = std::string(R"({"root": {"name": "r", "children": [{"name": "a"}]}, "timeline": )") +
                       GetParam().timeline + "}";
    Ref<Timeline> t = Timeline::createFromString(text, "broken.csb");
    Node* root = NodeTree::loadFromString(text, "broken.csb");
    stage()->addChild(root);
    root->run(t.get());
    // Checked after run(), so a warning raised on attaching counts as well as one from parsing.
    EXPECT_TRUE(warned(GetParam().warning)) << "expected a warning with: " << GetParam().warning;
    GetParam().survives(t.get());
}

// Each row breaks one part and checks what is left: a bad frame rate falls back to 60, and an
// animation with a bad range is dropped while a good one beside it stays.
INSTANTIATE_TEST_SUITE_P(
    Timeline, TimelineBrokenInput,
    ::testing::Values(
        BrokenTimeline{"a timeline that is not an object", "[]", "must be a JSON object",
                       [](Timeline* tl) { EXPECT_TRUE(tl->animationNames().empty()); }},
        BrokenTimeline{"a negative frame rate", R"({"fps": -30, "animations": {"a": [0, 10]}})", "'fps' must be",
                       [](Timeline* tl) { EXPECT_DOUBLE_EQ(tl->frameRate(), 60.0); }},
        BrokenTimeline{"an animation ending before it starts", R"({"animations": {"bad": [10, 2], "good": [0, 4]}})",
                       "'bad' must be",
                       [](Timeline* tl) {
                           EXPECT_FALSE(tl->hasAnimation("bad"));
                           EXPECT_TRUE(tl->hasAnimation("good"));
                       }},
        BrokenTimeline{"an animation with a negative frame", R"({"animations": {"bad": [-1, 2]}})", "'bad' must be",
                       [](Timeline* tl) { EXPECT_FALSE(tl->hasAnimation("bad")); }},
        BrokenTimeline{"keys with a bad frame or value keep the good ones",
                       R"({"animations": {"a": [0, 10]},
                           "tracks": {"a": {"opacity": [[-3, 10], [2, "x"], [4, 40], [1e9, 7]]}}})",
                       "the value at frame 2",
                       [](Timeline* tl) {
                           // Of the four keys only the one at frame 4 is usable; -3 and 1e9 are
                           // not accepted as frames and "x" is no opacity. Going to that key's
                           // frame gives its value exactly.
                           tl->gotoFrameAndPause(4);
                           EXPECT_EQ(tl->target()->childByName("a")->opacity(), 40);
                       }},
        BrokenTimeline{"an unknown property", R"({"tracks": {"a": {"skew": [[0, 1]]}}})", "unknown property 'skew'",
                       [](Timeline* tl) { EXPECT_TRUE(tl->animationNames().empty()); }},
        BrokenTimeline{"a texture track on a plain node", R"({"tracks": {"a": {"texture": [[0, "x.png"]]}}})",
                       "not a sprite",
                       [](Timeline* tl) {
                           tl->gotoFrameAndPause(0);
                           EXPECT_EQ(tl->currentFrame(), 0);
                       }}),
    loom::testing::caseName<BrokenTimeline>);
