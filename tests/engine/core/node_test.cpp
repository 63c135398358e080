// Nodes: transforms and bounding boxes, hit tests through node space, z-order,
// names, tags and paths.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/diagnostics.h"
#include "engine/core/node.h"
#include "support/engine_fixture.h"

using namespace loom;

namespace {

// A case holds a function that builds the node, not the node itself. GoogleTest collects the cases
// before any fixture is set up, so the node is made only inside the running test.
struct BoxCase {
    std::string name;
    std::function<Node*()> make;
    Rect box;
};

// GoogleTest finds this function by its name and argument type and prints the case name in
// messages, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// The node has no parent. At scale 1 and without rotation, its box starts at position minus anchor
// times size: (100, 100) with a centred anchor and size 40 by 20 gives (80, 90).
Node* plain(Vec2 position, Size size, Vec2 anchor) {
    Node* n = make<Node>();
    n->setPosition(position);
    n->setContentSize(size);
    n->setAnchor(anchor);
    return n;
}

// Boxes are written as x, y, width, height, with y pointing up.
const std::vector<BoxCase>& boxCases() {
    static const std::vector<BoxCase> cases = {
        {"LowerLeftAnchorPlacesTheCorner", [] { return plain({10, 20}, {100, 50}, {0, 0}); }, {10, 20, 100, 50}},
        {"CentreAnchorPlacesTheCentre", [] { return plain({100, 100}, {40, 20}, {0.5f, 0.5f}); }, {80, 90, 40, 20}},
        {"ScaleGrowsAboutTheAnchor",
         [] {
             Node* n = plain({100, 100}, {40, 20}, {0.5f, 0.5f});
             // The box doubles to 80 by 40 around (100, 100), so its corner moves to (60, 80).
             n->setScale(2.0f);
             return n;
         },
         {60, 80, 80, 40}},
        {"AxesScaleApart",
         [] {
             Node* n = plain({0, 0}, {40, 20}, {0, 0});
             n->setScaleX(0.5f);
             n->setScaleY(3.0f);
             return n;
         },
         {0, 0, 20, 60}},
        {"NegativeScaleFlipsAcrossTheAnchor",
         [] {
             Node* n = plain({0, 0}, {10, 10}, {0, 0});
             // The content from 0 to 10 lands on -10 to 0. The box starts at the smaller end and
             // keeps a positive width.
             n->setScaleX(-1.0f);
             return n;
         },
         {-10, 0, 10, 10}},
        {"RotationTurnsClockwise",
         [] {
             Node* n = plain({0, 0}, {100, 50}, {0, 0});
             // With y up, a clockwise quarter turn takes (100, 0) to (0, -100) and (0, 50) to (50,
             // 0). The box therefore spans x from 0 to 50 and y from -100 to 0.
             n->setRotation(90.0f);
             return n;
         },
         {0, -100, 50, 100}},
        {"RotationTurnsAboutTheAnchor",
         [] {
             Node* n = plain({0, 0}, {100, 50}, {0.5f, 0.5f});
             // The turn swaps width and height, and the box stays centred on (0, 0).
             n->setRotation(-90.0f);
             return n;
         },
         {-25, -50, 50, 100}},
        {"ALayerIsPlacedByItsLowerLeftCorner",
         [] {
             Node* l = make<Layer>();
             // Unlike a plain node, the layer is not shifted by its anchor: its corner lies at the
             // position itself.
             l->setPosition(10, 20);
             return l;
         },
         {10, 20, 640, 960}},
        {"ALayerScalesAboutItsCentre",
         [] {
             Node* l = make<Layer>();
             // The centre (320, 480) stays put, so half the size leaves the corner at (160, 240).
             // The anchor still decides the point a layer scales about, though not where it is
             // placed.
             l->setScale(0.5f);
             return l;
         },
         {160, 240, 320, 480}},
        {"ALayerWithALowerLeftAnchorShrinksDownwards",
         [] {
             Node* l = make<Layer>();
             l->setAnchor({0, 0});
             // The bottom edge stays at 0 and the height becomes 960 * 0.95 = 912.
             l->setScaleY(0.95f);
             return l;
         },
         {0, 0, 640, 912}},
    };
    return cases;
}

class NodeBox : public loom::testing::EngineTest, public ::testing::WithParamInterface<BoxCase> {};

// The tolerance is needed because a rotated corner seldom comes out exact in floating point.
void expectRectNear(const Rect& got, const Rect& want) {
    EXPECT_NEAR(got.minX(), want.minX(), 1e-3);
    EXPECT_NEAR(got.minY(), want.minY(), 1e-3);
    EXPECT_NEAR(got.size.width, want.size.width, 1e-3);
    EXPECT_NEAR(got.size.height, want.size.height, 1e-3);
}

}  // namespace

TEST_P(NodeBox, TheBoundingBoxIsTheContentUnderTheNodesTransform) {
    Node* n = GetParam().make();
    expectRectNear(n->boundingBox(), GetParam().box);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Nodes, NodeBox, ::testing::ValuesIn(boxCases()),
                         [](const ::testing::TestParamInfo<BoxCase>& param) { return param.param.name; });

class NodeTest : public loom::testing::EngineTest {};

TEST_F(NodeTest, ANodeAtScaleZeroIsNeverHit) {
    Node* n = addNode({100, 100});
    n->setContentSize({50, 50});
    n->setAnchor({0.5f, 0.5f});
    n->setScale(0.0f);
    Rect box = n->boundingBox();
    // The box has shrunk to the very point being tested. Edges normally belong to a box, so an
    // empty one needs its own rule to miss it.
    EXPECT_FALSE(box.containsPoint({100, 100}));
    // Asked both ways round, since neither order may report a hit.
    EXPECT_FALSE(box.intersectsRect({0, 0, 640, 960}));
    EXPECT_FALSE(Rect({0, 0, 640, 960}).intersectsRect(box));
    // Through the node's own space too: no point of the world maps into its content.
    Vec2 local = n->toNodeSpace({100, 100});
    EXPECT_FALSE(Rect(0, 0, 50, 50).containsPoint(local));
}

TEST_F(NodeTest, AThinBoxMeetsNothing) {
    // The points tested lie on this box's edge, which would count as inside if the box had any
    // width.
    Rect line{10, 10, 0, 100};
    EXPECT_FALSE(line.containsPoint({10, 50}));
    EXPECT_FALSE(line.intersectsRect({0, 0, 100, 100}));
    EXPECT_TRUE(Rect(0, 0, 10, 10).containsPoint({10, 10})) << "edges belong to the box";
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersectsRect({10, 10, 5, 5})) << "boxes that touch meet";
}

TEST_F(NodeTest, AShrunkLayerShiftsHitTests) {
    // The banner shrinks the layer to 95 % of its height from the bottom: a button drawn
    // at (320, 900) in the layer now shows at (320, 855) on the screen.
    Layer* layer = make<Layer>();
    layer->setAnchor({0, 0});
    layer->setScaleY(0.95f);
    stage()->addChild(layer);
    Node* button = plain({320, 900}, {40, 40}, {0.5f, 0.5f});
    layer->addChild(button);

    // World height 900 is 900 / 0.95, or about 947, inside the layer, above the button's range of
    // 880 to 920. Height 855 maps back to 900, its centre.
    EXPECT_FALSE(button->boundingBox().containsPoint(layer->toNodeSpace({320, 900})));
    EXPECT_TRUE(button->boundingBox().containsPoint(layer->toNodeSpace({320, 855})));
    // (20, 20) is the middle of the button's content, since node space starts at the lower left
    // corner.
    Vec2 shown = button->toWorldSpace({20, 20});
    EXPECT_NEAR(shown.x, 320.0f, 1e-3);
    EXPECT_NEAR(shown.y, 855.0f, 1e-3);
}

TEST_F(NodeTest, ALayerShrunkAboutItsCentreKeepsTheCentreAndPullsTheEdgesIn) {
    Layer* layer = make<Layer>();
    layer->setScale(0.95f);
    stage()->addChild(layer);
    Vec2 centre = layer->toNodeSpace({320, 480});
    EXPECT_NEAR(centre.x, 320.0f, 1e-3);
    EXPECT_NEAR(centre.y, 480.0f, 1e-3);
    Vec2 top = layer->toNodeSpace({320, 960});
    // The 480 units above the centre become about 505 in the layer's space. The screen's top edge
    // thus maps to about 985, beyond the layer's own height of 960.
    EXPECT_NEAR(top.y, 480.0f + 480.0f / 0.95f, 1e-2);
}

TEST_F(NodeTest, WorldAndNodeSpaceFollowEveryTransformUpTheTree) {
    Node* parent = addNode({100, 100});
    parent->setScale(2.0f);
    Node* child = addNode({10, 0}, parent);
    // (1, 1) in the child is (11, 1) in the parent. Doubled and moved by (100, 100), that is (122,
    // 102).
    Vec2 world = child->toWorldSpace({1, 1});
    EXPECT_NEAR(world.x, 122.0f, 1e-4);
    EXPECT_NEAR(world.y, 102.0f, 1e-4);

    parent->setRotation(30.0f);
    parent->setAnchor({0.5f, 0.5f});
    parent->setContentSize({80, 40});
    child->setRotation(-45.0f);
    child->setScaleY(0.5f);
    // With rotation, anchor and uneven scale combined, the test checks only that going out and
    // back returns the same point, including points outside the content.
    for (Vec2 p : {Vec2{0, 0}, Vec2{12.5f, -3.0f}, Vec2{-40, 70}}) {
        Vec2 back = child->toNodeSpace(child->toWorldSpace(p));
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
}

TEST_F(NodeTest, ChildrenAreOrderedByZThenByArrival) {
    Node* root = addNode();
    auto add = [&](const char* name, int z) {
        Node* n = make<Node>();
        root->addChild(n, z, std::string(name));
        return n;
    };
    Node* a = add("a", 1);
    add("b", 0);
    add("c", 1);
    add("d", -1);
    auto names = [&] {
        std::string out;
        for (Node* c : root->children()) out += c->name();
        return out;
    };
    // d has -1 and b has 0. a and c share 1, so the one added first comes first.
    EXPECT_EQ(names(), "dbac");
    a->setLocalZOrder(2);
    EXPECT_EQ(names(), "dbca");
    // The order of arrival is fixed when a child is added. Changing the z-order does not renew it,
    // so a goes back in front of c.
    a->setLocalZOrder(1);
    EXPECT_EQ(names(), "dbac") << "an equal z-order goes back to the order of arrival";
}

TEST_F(NodeTest, NodesAreFoundByNameTagAndPath) {
    Node* root = addNode();
    Node* bg = make<Node>();
    root->addChild(bg, 0, std::string("bg"));
    Node* clock = make<Node>();
    bg->addChild(clock, 0, std::string("clock"));
    Node* hand = make<Node>();
    hand->setTag(3);
    clock->addChild(hand, 0, std::string("hand"));

    EXPECT_EQ(root->childByName("bg"), bg);
    EXPECT_EQ(root->childByName("clock"), nullptr) << "names look at direct children only";
    EXPECT_EQ(clock->childByTag(3), hand);
    EXPECT_EQ(root->findPath("bg/clock/hand"), hand);
    // A path must name every level: hand is not a direct child of bg.
    EXPECT_EQ(root->findPath("bg/hand"), nullptr);
    // This search goes through all levels, unlike childByName.
    EXPECT_EQ(root->findDescendant("hand"), hand);

    // Emptied so that the count below covers only the nodeAt calls.
    Diagnostics::clear();
    // nodeAt returns null for a missing path and also records the miss with the path in it. The
    // successful lookup further down adds nothing.
    EXPECT_EQ(root->nodeAt("bg/lamp"), nullptr);
    ASSERT_EQ(Diagnostics::misses().size(), 1u);
    EXPECT_NE(Diagnostics::misses()[0].what.find("bg/lamp"), std::string::npos);
    EXPECT_EQ(root->nodeAt("bg/clock"), clock);
    EXPECT_EQ(Diagnostics::misses().size(), 1u);
    Diagnostics::clear();
}

TEST_F(NodeTest, ANodeHasOneParentAndItsParentOwnsIt) {
    Node* first = addNode();
    Node* second = addNode();
    Node* child = make<Node>();
    Weak<Node> watch(child);
    first->addChild(child);
    // The second add has no effect: a child that already has a parent stays where it is.
    second->addChild(child);
    EXPECT_EQ(child->parent(), first);
    EXPECT_EQ(second->childCount(), 0u);
    // One frame drains the pool, which leaves the parent as the only owner. Otherwise the pool
    // could still hold the child when the last line expects it to be gone.
    frames(1);
    EXPECT_FALSE(watch.expired()) << "the parent keeps its child past the frame's drain";
    first->removeChild(child);
    EXPECT_TRUE(watch.expired());
}

TEST_F(NodeTest, EnteringAndLeavingReachTheWholeSubtree) {
    Node* outside = make<Node>();
    Node* inner = make<Node>();
    outside->addChild(inner);
    // Being added to a parent that is not running starts nothing.
    EXPECT_FALSE(inner->isRunning());
    stage()->addChild(outside);
    EXPECT_TRUE(inner->isRunning());
    EXPECT_TRUE(inner->entryFinished());
    // Once removed, the subtree is no longer owned by the stage. This reference keeps outside
    // alive, and with it inner, which is read below.
    Ref<Node> keep(outside);
    outside->removeFromParent();
    EXPECT_FALSE(inner->isRunning());
}
