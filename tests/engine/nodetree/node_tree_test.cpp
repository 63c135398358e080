/*
 * Builds node trees from .csb files, which hold JSON, and checks the nodes, their members and the
 * warnings or misses raised on the way. NodeTree::load() reads a file and keeps what it parsed for
 * later loads, while loadFromString() takes the text directly, which suits the broken inputs. Bad
 * input costs the member or node it touches, and input without a usable root gives an empty node,
 * not null. A missing file or image is recorded as a miss; malformed content is a warning that
 * names the file.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/files/file_system.h"
#include "engine/nodetree/node_tree.h"
#include "engine/particles/particle_system.h"
#include "engine/render/draw_list.h"
#include "engine/render/sprite.h"
#include "support/nodetree_fixture.h"

using namespace loom;

class NodeTreeLoading : public loom::testing::NodeTreeTest {};

TEST_F(NodeTreeLoading, AGoodFileBuildsEveryNodeWithItsMembers) {
    Node* shop = NodeTree::load("shop.csb");
    // The message is evaluated only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(shop->name(), "shop");
    EXPECT_EQ(shop->tag(), 1);
    EXPECT_EQ(shop->contentSize(), Size(640, 960));

    // A missing child and a child of another type both give null here, so the one assertion covers
    // both.
    auto* counter = dynamic_cast<Sprite*>(shop->childByName("counter"));
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(counter->texture(), nullptr);
    EXPECT_EQ(counter->contentSize(), Size(40, 30));  // the image's size
    EXPECT_EQ(counter->anchor(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(counter->position(), Vec2(320, 200));
    EXPECT_EQ(counter->localZOrder(), 2);
    EXPECT_EQ(counter->tag(), 11);
    EXPECT_EQ(counter->opacity(), 128);
    EXPECT_EQ(counter->color(), (Color3{255, 200, 100}));

    Node* shelf = shop->childByName("shelf");
    ASSERT_NE(shelf, nullptr);
    // typeid asks for the exact class; a cast to Node would also accept a Sprite.
    EXPECT_EQ(typeid(*shelf), typeid(Node));
    EXPECT_EQ(shelf->position(), Vec2(10, 20));
    EXPECT_EQ(shelf->anchor(), Vec2(0.5f, 1.0f));
    EXPECT_EQ(shelf->contentSize(), Size(300, 40));
    EXPECT_FLOAT_EQ(shelf->scaleX(), 2.0f);
    EXPECT_FLOAT_EQ(shelf->scaleY(), 0.5f);
    EXPECT_FLOAT_EQ(shelf->rotation(), 30.0f);
    EXPECT_FALSE(shelf->isVisible());
    EXPECT_EQ(shelf->localZOrder(), -1);
    EXPECT_EQ(shelf->tag(), kNoTag);
}

TEST_F(NodeTreeLoading, ChildrenNestAndSortByZOrderThenFileOrder) {
    Node* shop = NodeTree::load("shop.csb");
    std::vector<std::string> order;
    for (Node* c : shop->children()) order.push_back(c->name());
    // shelf, at -1, comes first, and counter, at 2, comes after sparkle. Nodes with the same
    // z-order keep the order they have in the file.
    EXPECT_THAT(order, ::testing::ElementsAre("shelf", "sparkle", "counter", "sign"));

    Node* lid = shop->findPath("shelf/box/lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->tag(), 99);
    auto* hand = dynamic_cast<Sprite*>(shop->findPath("shelf/hand"));
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->anchor(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(hand->scaleX(), 3.0f);
    EXPECT_FLOAT_EQ(hand->scaleY(), 3.0f);
}

TEST_F(NodeTreeLoading, AParticleNodeIsASystemLoadedFromItsFile) {
    Node* shop = NodeTree::load("shop.csb");
    auto* sparkle = dynamic_cast<ParticleSystem*>(shop->childByName("sparkle"));
    ASSERT_NE(sparkle, nullptr);
    EXPECT_TRUE(sparkle->isLoaded());
    EXPECT_EQ(sparkle->file(), "sparkle.plist");
    EXPECT_EQ(sparkle->position(), Vec2(5, 6));
}

TEST_F(NodeTreeLoading, AMissingFileGivesAnEmptyNodeAndARecordedMiss) {
    Node* none = NodeTree::load("nowhere.csb");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->childCount(), 0u);
    EXPECT_EQ(none->name(), "");
    EXPECT_TRUE(missed(MissKind::File, "nowhere.csb"));
    // A miss is not kept in the cache. The exact count also needs the cache to be empty when the
    // test begins.
    EXPECT_EQ(NodeTree::cachedFiles(), 0u);
}

TEST_F(NodeTreeLoading, AMissingTextureGivesASpriteThatDrawsNothing) {
    Node* root = NodeTree::loadFromString(R"({"root": {"children": [
        {"type": "Sprite", "name": "ghost", "texture": "images/ghost.png", "size": [30, 40]},
        {"type": "Sprite", "name": "real", "texture": "images/face.png", "size": [1, 1]}]}})");
    auto* ghost = dynamic_cast<Sprite*>(root->childByName("ghost"));
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->texture(), nullptr);
    EXPECT_TRUE(missed(MissKind::Texture, "images/ghost.png"));
    // The file's size keeps its box; a sprite with its image takes the image's size.
    EXPECT_EQ(ghost->contentSize(), Size(30, 40));
    EXPECT_EQ(root->childByName("real")->contentSize(), Size(40, 30));
    DrawList list;
    ghost->visit(list, Affine::identity(), 1.0f);
    EXPECT_EQ(list.size(), 0u);
}

TEST_F(NodeTreeLoading, AFileIsParsedOncePerRunAndEveryLoadBuildsNewNodes) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("nodetree_cache_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto write = [&](const char* name) {
        // The pieces join to {"root": {"name": "first"}}. The stream is a temporary, so the file
        // is closed before the next load reads it.
        std::ofstream(dir / "live.csb") << R"({"root": {"name": ")" << name << R"("}})";
    };
    write("first");
    FileSystem::instance().addSearchPath(dir.string());

    Node* a = NodeTree::load("live.csb");
    write("second");
    // The file now says second, but its parsed form is reused, so the name is still first. Only
    // the nodes are new.
    Node* b = NodeTree::load("live.csb");
    EXPECT_NE(a, b);
    EXPECT_EQ(b->name(), "first");
    EXPECT_EQ(NodeTree::cachedFiles(), 1u);

    NodeTree::clearCache();
    EXPECT_EQ(NodeTree::load("live.csb")->name(), "second");
    fs::remove_all(dir);
}

// --- broken input ------------------------------------------------------------------------

struct BrokenCase {
    const char* what;
    const char* text;
    const char* warning;  // part of the expected warning
    // Checks what was still built from the rest of the text; it gets a root that is known not to
    // be null.
    std::function<void(Node*)> survives;
};

// GoogleTest finds this overload through the type's namespace; without it a failing row would be
// printed as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }

class NodeTreeBrokenInput : public loom::testing::NodeTreeTest,
                            public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(NodeTreeBrokenInput, GivesAnEmptyOrPartialNodeAndAWarning) {
    const BrokenCase& c = GetParam();
    Node* root = NodeTree::loadFromString(c.text, "broken.csb");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(warned(c.warning)) << "expected a warning with: " << c.warning;
    // Each row is loaded under this name, so the warning has to say which file it is about.
    EXPECT_TRUE(warned("broken.csb")) << "warnings name the file";
    c.survives(root);
}

// For rows where no root can be read. A root that is read in part is checked by a lambda of its
// own.
auto emptyNode = [](Node* n) {
    EXPECT_EQ(n->childCount(), 0u);
    EXPECT_EQ(n->name(), "");
};

// Writes levels named nodes, each the only child of the one above, plus an empty innermost one, so
// the text is levels + 1 deep. chain(1) gives {"root": {"name": "n", "children": [{}]}}, two deep.
Node* chain(int levels) {
    std::string text = R"({"root": )";
    for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
    text += "{}";
    for (int i = 0; i < levels; ++i) text += "]}";
    text += "}";
    return NodeTree::loadFromString(text, "broken.csb");
}

// Each row gives a description, the text, part of the expected warning and a check. The first five
// have no usable root and yield an empty node. In the others only the faulty part is dropped: a
// bad member leaves the node's default, such as opacity 255, white, no tag or scale 1, and its
// neighbours are still read.
INSTANTIATE_TEST_SUITE_P(
    NodeTree, NodeTreeBrokenInput,
    ::testing::Values(
        BrokenCase{"not JSON", R"({"root": {"name": "a",)", "not valid JSON", emptyNode},
        BrokenCase{"empty text", "", "not valid JSON", emptyNode},
        BrokenCase{"a top-level array", R"([{"name": "a"}])", "must hold a JSON object", emptyNode},
        BrokenCase{"a root that is not a node", R"({"root": 7})", "must be a JSON object", emptyNode},
        BrokenCase{"neither root nor timeline", R"({"nodes": {}})", "neither a root", emptyNode},
        BrokenCase{"a wrong type keeps the rest", R"({"root": {"name": "a", "opacity": "half", "tag": 3}})",
                   "'opacity' must be",
                   [](Node* n) {
                       EXPECT_EQ(n->name(), "a");
                       EXPECT_EQ(n->opacity(), 255);
                       EXPECT_EQ(n->tag(), 3);
                   }},
        BrokenCase{"an unknown node type stands in as a plain node",
                   R"({"root": {"children": [{"type": "Button", "name": "b", "children": [{"name": "c"}]}]}})",
                   "unknown node type 'Button'",
                   [](Node* n) {
                       Node* b = n->childByName("b");
                       ASSERT_NE(b, nullptr);
                       EXPECT_EQ(typeid(*b), typeid(Node));
                       EXPECT_NE(b->childByName("c"), nullptr);
                   }},
        BrokenCase{"a negative size", R"({"root": {"size": [-5, 10], "position": [1, 2]}})", "'size' must be",
                   [](Node* n) {
                       EXPECT_EQ(n->contentSize(), Size(0, 0));
                       EXPECT_EQ(n->position(), Vec2(1, 2));
                   }},
        BrokenCase{"an absurd position", R"({"root": {"position": [1e300, 0]}})", "'position' must be",
                   [](Node* n) { EXPECT_EQ(n->position(), Vec2(0, 0)); }},
        BrokenCase{"opacity above 255", R"({"root": {"opacity": 300}})", "'opacity' must be",
                   [](Node* n) { EXPECT_EQ(n->opacity(), 255); }},
        BrokenCase{"a negative colour channel", R"({"root": {"color": [255, -1, 0]}})", "'color' must be",
                   [](Node* n) { EXPECT_EQ(n->color(), Color3::white()); }},
        BrokenCase{"a tag beyond an int", R"({"root": {"tag": 1e12}})", "'tag' must be",
                   [](Node* n) { EXPECT_EQ(n->tag(), kNoTag); }},
        BrokenCase{"a scale of the wrong shape", R"({"root": {"scale": [1, 2, 3]}})", "'scale' must be",
                   [](Node* n) { EXPECT_FLOAT_EQ(n->scaleX(), 1.0f); }},
        BrokenCase{"children that are not an array", R"({"root": {"name": "a", "children": {"name": "b"}}})",
                   "'children' must be", [](Node* n) { EXPECT_EQ(n->childCount(), 0u); }},
        BrokenCase{"a child that is not an object keeps its siblings",
                   R"({"root": {"children": [{"name": "a"}, 5, {"name": "b"}]}})", "root/[1]",
                   [](Node* n) {
                       EXPECT_NE(n->childByName("a"), nullptr);
                       EXPECT_NE(n->childByName("b"), nullptr);
                       // The number 5 leaves no placeholder behind: three entries in the file, two
                       // children in the tree. The [1] in the warning is its place in the file's
                       // array.
                       EXPECT_EQ(n->childCount(), 2u);
                   }},
        BrokenCase{"a texture on a plain node", R"({"root": {"name": "a", "texture": "x.png"}})",
                   "only a Sprite has a texture", [](Node* n) { EXPECT_EQ(typeid(*n), typeid(Node)); }},
        BrokenCase{"a particle without a file", R"({"root": {"type": "Particle", "name": "p"}})",
                   "a Particle without a file",
                   [](Node* n) {
                       EXPECT_EQ(n->name(), "p");
                       EXPECT_EQ(typeid(*n), typeid(Node));
                   }},
        BrokenCase{"an unknown member", R"({"root": {"name": "a", "colour": [1, 2, 3]}})",
                   "unknown member 'colour'", [](Node* n) { EXPECT_EQ(n->name(), "a"); }},
        BrokenCase{"a timeline naming a node that is not there",
                   R"({"root": {"name": "a"}, "timeline": {"tracks": {"ghost": {"opacity": [[0, 5]]}}}})",
                   "names node 'ghost'", [](Node* n) { EXPECT_EQ(n->name(), "a"); }}),
    loom::testing::caseName<BrokenCase>);

TEST_F(NodeTreeLoading, NestingDeeperThanTheBoundIsCutWithOneWarning) {
    Node* deep = chain(200);
    // chain(200) is deeper than the bound, and the tree is cut to exactly the bound. The count
    // below wants one warning for the whole cut, not one for each dropped level.
    EXPECT_EQ(depthOf(deep), kMaxTreeDepth);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("deeper than") != std::string::npos; }),
              1);
    // Cleared so that the check below sees warnings from the second tree alone.
    warnings.clear();
    // One less than the bound, because chain() adds the innermost node: this tree is exactly as
    // deep as allowed.
    EXPECT_EQ(depthOf(chain(kMaxTreeDepth - 1)), kMaxTreeDepth);
    EXPECT_TRUE(warnings.empty());
}
