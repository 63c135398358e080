// Loading a 300-node tree with a timeline: the first parse and build, a load from the
// parse cache (build only), and one timeline frame over the built tree.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/files/file_system.h"
#include "engine/nodetree/node_tree.h"
#include "engine/nodetree/timeline.h"
#include "engine/render/texture.h"

namespace {

using namespace loom;

constexpr int kGroups = 10;
constexpr int kPerGroup = 29;  // 1 root + 10 groups + 290 leaves = 301 nodes

// Even numbers give a sprite named like s3_4, odd ones a plain node like n3_5. tracks() rebuilds
// these names by the same parity rule, so the two must change together. The text must fit buf:
// snprintf would cut a longer one short and leave broken JSON.
std::string leaf(int g, int i) {
    char buf[256];
    if (i % 2 == 0) {
        std::snprintf(buf, sizeof buf,
                      R"({"type": "Sprite", "name": "s%d_%d", "texture": "bench/t%d.png", "position": [%d, %d],)"
                      R"( "z": %d, "tag": %d, "opacity": 200, "color": [255, 240, 220]})",
                      g, i, i % 4, i * 7, g * 11, i % 3, i);
    } else {
        std::snprintf(buf, sizeof buf,
                      R"({"name": "n%d_%d", "position": [%d, %d], "size": [40, 40], "scale": [1.5, 0.5],)"
                      R"( "rotation": %d, "anchor": [0.5, 0.5]})",
                      g, i, i * 5, g * 13, i * 3);
    }
    return buf;
}

// Keys every third leaf: 0, 3 ... 27 makes 10 per group, 100 tracks in all, alternating sprites
// and plain nodes. The comma goes before each track but the first, told by out still being empty.
std::string tracks() {
    std::string out;
    for (int g = 0; g < kGroups; ++g) {
        for (int i = 0; i < kPerGroup; i += 3) {
            char buf[320];
            std::snprintf(buf, sizeof buf,
                          R"(%s"%s%d_%d": {"position": [[0, [0, 0]], [30, [10, 20]], [60, [0, 0]]],)"
                          R"( "opacity": [[0, 255], [60, 100]], "visible": [[0, true], [45, false]]})",
                          out.empty() ? "" : ", ", i % 2 == 0 ? "s" : "n", g, i);
            out += buf;
        }
    }
    return out;
}

std::string benchTree() {
    std::string text = R"({"root": {"name": "scene", "size": [640, 960], "children": [)";
    for (int g = 0; g < kGroups; ++g) {
        text += g ? ", " : "";
        text += R"({"name": "g)" + std::to_string(g) + R"(", "children": [)";
        for (int i = 0; i < kPerGroup; ++i) text += (i ? ", " : "") + leaf(g, i);
        text += "]}";
    }
    text += R"(]}, "timeline": {"animations": {"idle": [0, 60], "pop": [61, 90], "spin": [91, 150]},)";
    // The closing braces end the tracks, the timeline and the document. The keys stop at frame 60,
    // so of the three animations only the range of idle holds any.
    text += R"( "tracks": {)" + tracks() + "}}}";
    return text;
}

// Puts small textures in the cache under the names the leaves use, so it must run before a tree is
// built. Log output is discarded.
void quietSetup() {
    log::setSink([](LogLevel, std::string_view) {});
    for (int i = 0; i < 4; ++i) {
        auto* t = new Texture(16, 16, std::vector<uint8_t>(16 * 16 * 4, 255));
        TextureCache::instance().add("bench/t" + std::to_string(i) + ".png", t);
        t->release();
    }
}

void BM_NodeTreeFirstParseAndBuild(benchmark::State& state) {
    quietSetup();
    const std::string text = benchTree();
    for (auto _ : state) {
        Node* root = NodeTree::loadFromString(text, "bench.csb");
        benchmark::DoNotOptimize(root);
        // Frees this pass's tree so that trees don't pile up over the run; the teardown is part of
        // the measured time.
        AutoreleasePool::current().drain();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NodeTreeFirstParseAndBuild)->Unit(benchmark::kMicrosecond);

// Makes no nodes, so the gap to the benchmark above is roughly the cost of building and freeing
// the tree.
void BM_NodeTreeParseOnly(benchmark::State& state) {
    quietSetup();
    const std::string text = benchTree();
    for (auto _ : state) benchmark::DoNotOptimize(parseTreeDocument(text, "bench.csb"));
}
BENCHMARK(BM_NodeTreeParseOnly)->Unit(benchmark::kMicrosecond);

void BM_NodeTreeCachedLoad(benchmark::State& state) {
    quietSetup();
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "loom_nodetree_bench";
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(dir / "bench.csb") << benchTree();
    std::string oldRoot = FileSystem::instance().assetRoot();
    FileSystem::instance().setAssetRoot(dir.string());
    NodeTree::clearCache();
    // One untimed load fills the cache just cleared, leaving the loop with cache hits.
    NodeTree::load("bench.csb");
    for (auto _ : state) {
        Node* root = NodeTree::load("bench.csb");
        benchmark::DoNotOptimize(root);
        AutoreleasePool::current().drain();
    }
    NodeTree::clearCache();
    FileSystem::instance().setAssetRoot(oldRoot);
    fs::remove_all(dir);
}
BENCHMARK(BM_NodeTreeCachedLoad)->Unit(benchmark::kMicrosecond);

void BM_TimelineFrameOver300Nodes(benchmark::State& state) {
    quietSetup();
    const std::string text = benchTree();
    Ref<Node> root = NodeTree::loadFromString(text, "bench.csb");
    Ref<Timeline> timeline = Timeline::createFromString(text, "bench.csb");
    root->run(timeline.get());
    timeline->play("idle", true);
    // Stepped by hand rather than through the scheduler, so the figure holds no other frame work.
    for (auto _ : state) timeline->step(1.0 / 30.0);
    root->stopActions();
    AutoreleasePool::current().drain();
}
BENCHMARK(BM_TimelineFrameOver300Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace
