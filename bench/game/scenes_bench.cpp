// Building each kind of screen from the placeholder pack: the main menu, the level map,
// level 1, and the level-end panel over level 1. "first" builds with nothing in memory
// (every image decoded, every node tree parsed), as on the first visit; "again" builds the
// same screen right after itself, as a replay does: the node trees are cached and the
// images the screen before set aside are taken back. Decoding as in the window (on the
// worker threads, waited for at the end of the build: the figure is the whole build).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/SceneRegistry.h"
#include "engine/audio/audio.h"
#include "engine/audio/recording_backend.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/files/file_system.h"
#include "engine/nodetree/node_tree.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/store/store.h"
#include "flow/LevelUp.h"

namespace {

using namespace loom;

// The game's world once per process: the pack, a store in a scratch directory, a
// recording audio backend, the design view.
void startGame() {
    static bool started = false;
    if (started) return;
    started = true;
    char templ[] = "/tmp/rda-bench-XXXXXX";
    std::string dir = mkdtemp(templ) ? templ : "/tmp";
    FileSystem& files = FileSystem::instance();
    files.clearSearchPaths();
    files.setAssetRoot(LOOM_ASSET_PACK);
    files.setWritableDir(dir);
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) files.addSearchPath(p);
    Store::instance().open(dir + "/settings.sqlite");
    Audio::instance().setBackend(std::make_unique<RecordingBackend>());
    setCurrentView(std::make_unique<View>("thisGame", 640.0f, 960.0f));
    Random::seed(1);
    TextureCache::instance().setDecodePolicy(DecodePolicy::Background);
}

// Every image of what is shown waited for, as the first frame drawn would.
void waitForPixels(Node* node) {
    if (auto* s = dynamic_cast<Sprite*>(node); s && s->texture()) benchmark::DoNotOptimize(s->texture()->pixels().data());
    for (Node* child : node->children()) waitForPixels(child);
}

Scene* build(const std::string& className, bool withPanel) {
    Scene* scene = scenes::create(className);
    if (withPanel && scene && !scene->children().empty()) {
        Node* layer = scene->children().front();
        LevelUp* panel = LevelUp::createLevelUp(nullptr, layer, 1);
        layer->addChild(panel, 20);
        panel->showLevelEnd();
    }
    if (scene) waitForPixels(scene);
    return scene;
}

void forget() {
    TextureCache::instance().removeAll();
    TextureCache::instance().dropSetAside();
    NodeTree::clearCache();
}

void BM_BuildScene(benchmark::State& state, const char* className, bool withPanel, bool first) {
    startGame();
    forget();
    Ref<Scene> kept(build(className, withPanel));
    if (!kept) {
        state.SkipWithError("no such scene");
        return;
    }
    unsigned long long decodes = Texture::decodeCount();
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            kept = Ref<Scene>();
            forget();
            AutoreleasePool::current().drain();
            state.ResumeTiming();
        }
        Ref<Scene> next(build(className, withPanel));
        // The screen before stays alive while the next is built, as in the fade.
        state.PauseTiming();
        kept = std::move(next);
        AutoreleasePool::current().drain();
        TextureCache::instance().dropSetAside();
        state.ResumeTiming();
    }
    state.counters["decodes"] = benchmark::Counter(static_cast<double>(Texture::decodeCount() - decodes),
                                                   benchmark::Counter::kAvgIterations);
    kept = Ref<Scene>();
    forget();
    AutoreleasePool::current().drain();
}

BENCHMARK_CAPTURE(BM_BuildScene, MainMenu_first, "MainMenu", false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, MainMenu_again, "MainMenu", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, LevelMap_first, "GamePlaySceneSelection", false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, LevelMap_again, "GamePlaySceneSelection", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, Level1_first, "GamePlaySceneWakeUp", false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, Level1_again, "GamePlaySceneWakeUp", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, Level1Panel_first, "GamePlaySceneWakeUp", true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildScene, Level1Panel_again, "GamePlaySceneWakeUp", true, false)->Unit(benchmark::kMillisecond);

}  // namespace
