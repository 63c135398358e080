/*
 * Points the engine's global state at the node-tree test data for one test and puts the file
 * settings back afterwards. SetUp saves the asset root and search paths, empties the caches and
 * the miss list, and installs sinks that fill the vectors which warned() and animTraces() search.
 * TearDown undoes this, so one test's cached trees, textures or misses do not reach the next.
 */
#include "support/nodetree_fixture.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"
#include "engine/nodetree/node_tree.h"
#include "engine/render/texture.h"

namespace loom::testing {

void NodeTreeTest::SetUp() {
    EngineTest::SetUp();
    FileSystem& files = FileSystem::instance();
    oldRoot_ = files.assetRoot();
    oldPaths_ = files.searchPaths();
    files.setAssetRoot(LOOM_TEST_DATA_DIR "/nodetree");
    files.clearSearchPaths();
    NodeTree::clearCache();
    TextureCache::instance().removeAll();
    Diagnostics::clear();
    log::setSink([this](LogLevel level, std::string_view text) {
        // Takes errors and anything else ranked above a warning too, so warned() also finds those.
        if (level >= LogLevel::Warning) warnings.emplace_back(text);
    });
    Trace::setSink([this](const std::string& line) { traceLines.push_back(line); });
}

void NodeTreeTest::TearDown() {
    EngineTest::TearDown();
    // The sinks capture this fixture, so they must be gone before it is destroyed. They stay on
    // through the base TearDown, whose lines are still captured.
    Trace::setSink(nullptr);
    log::setSink(nullptr);
    NodeTree::clearCache();
    TextureCache::instance().removeAll();
    Diagnostics::clear();
    FileSystem& files = FileSystem::instance();
    files.setAssetRoot(oldRoot_);
    files.clearSearchPaths();
    for (const std::string& p : oldPaths_) files.addSearchPath(p);
}

bool NodeTreeTest::warned(std::string_view part) const {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
}

bool NodeTreeTest::missed(MissKind kind, std::string_view what) const {
    const auto& all = Diagnostics::misses();
    return std::any_of(all.begin(), all.end(), [&](const AssetMiss& m) { return m.kind == kind && m.what == what; });
}

std::vector<std::string> NodeTreeTest::animTraces() const {
    std::vector<std::string> out;
    for (const std::string& line : traceLines) {
        // A plain text match on the JSON: a space after the colon would make it fail.
        if (line.find("\"ev\":\"anim\"") != std::string::npos) out.push_back(line);
    }
    return out;
}

int NodeTreeTest::countNodes(const Node* node) {
    int n = 1;
    for (const Node* c : node->children()) n += countNodes(c);
    return n;
}

int NodeTreeTest::depthOf(const Node* node) {
    int deepest = 0;
    for (const Node* c : node->children()) deepest = std::max(deepest, depthOf(c));
    // A leaf has depth 1, and a parent with one leaf child has depth 2.
    return deepest + 1;
}

}  // namespace loom::testing
