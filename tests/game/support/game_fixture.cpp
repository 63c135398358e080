/*
 * Builds a fresh game run for each test out of process-wide singletons, and undoes it afterwards
 * so that the next test does not inherit its state. What the game sends to the host or opens as a
 * link goes through callbacks that append to the fixture's own vectors. Touches and the back key
 * go the other way: they are queued on the event dispatcher and delivered by stepping one frame.
 * The callbacks capture the fixture, so they must be detached before it is destroyed.
 */
#include "game/support/game_fixture.h"

#include <jansson.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/bridge/host_bridge.h"
#include "engine/core/application.h"
#include "engine/core/diagnostics.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/files/file_system.h"
#include "engine/input/event_dispatcher.h"
#include "engine/nodetree/node_tree.h"
#include "engine/particles/emitter_library.h"
#include "engine/render/texture.h"
#include "engine/store/store.h"
#include "promo/NDKHelper.h"

namespace ndkbridge {
void installNativeEntry();
}

namespace loom::testing {

namespace {

std::string compact(json_t* v) {
    if (!v) return "null";
    // JSON_ENCODE_ANY is needed because parameters may be a bare string or number, which
    // json_dumps refuses at the top level. The text belongs to the caller, hence the free after
    // copying.
    char* text = json_dumps(v, JSON_COMPACT | JSON_ENCODE_ANY | JSON_PRESERVE_ORDER);
    std::string out = text ? text : "null";
    free(text);
    return out;
}

}  // namespace

void GameTest::SetUp() {
    EngineTest::SetUp();
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char templ[] = "/tmp/rda-game-XXXXXX";
    dir_ = mkdtemp(templ) ? templ : "/tmp";
    FileSystem& files = FileSystem::instance();
    files.clearSearchPaths();
    files.setAssetRoot(LOOM_ASSET_PACK);
    files.setWritableDir(dir_);
    for (const char* p : {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"}) files.addSearchPath(p);
    Store::instance().open(dir_ + "/settings.sqlite");
    auto audio = std::make_unique<RecordingBackend>();
    // Taken before the move, which leaves the unique_ptr empty; the fixture does not own the
    // backend.
    audio_ = audio.get();
    Audio::instance().setBackend(std::move(audio));
    EventDispatcher::instance().reset();
    TextureCache::instance().removeAll();
    Diagnostics::clear();
    Random::seed(1);
    NDKHelper::ClearSelectors();
    setCurrentView(std::make_unique<View>("thisGame", 640.0f, 960.0f));
    HostBridge::instance().setTransport([this](const std::string& message) {
        json_error_t err;
        json_t* root = json_loads(message.c_str(), 0, &err);
        // A message that does not parse is still recorded, with an empty name and "null"
        // parameters, because jansson's lookups and json_decref accept a null root. The looked-up
        // values are borrowed from root, so they are copied out before it is released.
        HostMessage m;
        if (json_t* n = json_object_get(root, "calling_method_name"); json_is_string(n)) m.name = json_string_value(n);
        m.params = compact(json_object_get(root, "calling_method_params"));
        json_decref(root);
        sent_.push_back(std::move(m));
    });
    ndkbridge::installNativeEntry();
    Platform::setLinkOpener([this](const std::string& url) { links_.push_back(url); });
}

void GameTest::TearDown() {
    EngineTest::TearDown();
    EventDispatcher::instance().reset();
    NDKHelper::ClearSelectors();
    HostBridge::instance().reset();
    Platform::setLinkOpener(nullptr);
    Audio::instance().setBackend(nullptr);
    Store::instance().close();
    TextureCache::instance().removeAll();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> GameTest::sentNames() const {
    std::vector<std::string> names;
    for (const HostMessage& m : sent_) names.push_back(m.name);
    return names;
}

void GameTest::fromHost(const std::string& method, const std::string& paramsJson) {
    HostBridge::instance().receiveFromHost(method, paramsJson);
}

void GameTest::touch(int phase, Vec2 at) {
    static const TouchPhase phases[] = {TouchPhase::Down, TouchPhase::Move, TouchPhase::Up, TouchPhase::Cancel};
    // The mask keeps the index inside the four entries: 5 would act as 1, a move.
    EventDispatcher::instance().queueTouch(phases[phase & 3], at);
    frames(1);
}

void GameTest::tap(Vec2 at) {
    touch(0, at);
    touch(2, at);
}

void GameTest::back() {
    EventDispatcher::instance().queueKey(Key::Back);
    frames(1);
}

Node* GameTest::runningLayer() const {
    Scene* s = Director::instance().runningScene();
    if (!s || s->children().empty()) return nullptr;
    return s->children().front();
}

void GameTest::runFirst(Scene* scene) { Director::instance().runFirstScene(scene); }

}  // namespace loom::testing
