// Whatever the Java host hands the native entry: any bytes, as a whole message and as the
// parameters of a message that a registered selector answers (the banner height among
// them). Selector calls run a frame later, on the targets, as in the game; each one
// checks that its parameters survive a second trip through JSON unchanged.

#include <jansson.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/bridge/host_bridge.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/files/file_system.h"
#include "engine/store/store.h"
#include "promo/NDKHelper.h"

using namespace loom;

namespace {

constexpr const char* kNames[] = {"returnFromBanner", "onCloseReturn", "returnFromAD", "ping", "ping", ""};
constexpr size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

class Listener : public Node {
public:
    void heard(Node*, Object* params) {
        if (!params) return;
        // Once converted, the values are strings, dictionaries and arrays only: going to
        // JSON and back must give the same JSON.
        json_t* first = NDKHelper::GetJsonFromObject(params);
        json_t* second = NDKHelper::GetJsonFromObject(NDKHelper::GetObjectFromJson(first));
        if (!json_equal(first, second)) {
            std::fprintf(stderr, "parameters changed on a second trip through JSON\n");
            abort();
        }
        json_decref(first);
        json_decref(second);
    }
};

// Settings in a scratch directory, in memory-backed storage where there is one: the
// banner height writes to the store on every message.
std::string& scratchDir() {
    static std::string dir;
    return dir;
}

void openScratchStore() {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/rda-fuzz-XXXXXX" : "/tmp/rda-fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) return;
    scratchDir() = dir;
    std::atexit([] {
        Store::instance().close();
        std::error_code ec;
        std::filesystem::remove_all(scratchDir(), ec);
    });
    FileSystem::instance().setWritableDir(dir);
    Store::instance().open(FileSystem::instance().writablePath(Store::kFileName));
}

void setUpOnce() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    log::setConsoleLevel(LogLevel::Error);
    openScratchStore();
    HostBridge::instance().setTransport([](const std::string&) {});
    Scene* scene = make<Scene>();
    Director::instance().runFirstScene(scene);
    const char* groups[] = {"bannerSel", "AdSelectors", "AdSelectors", "one", "two"};
    for (size_t i = 0; i + 1 < kNameCount; ++i) {
        auto* listener = make<Listener>();
        scene->addChild(listener);
        NDKHelper::AddSelector(groups[i], kNames[i], ndk_selector(Listener::heard), listener);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    // The entry receives a C string: the bytes up to the first NUL.
    std::string text(reinterpret_cast<const char*>(data), size);
    NDKHelper::HandleNativeCall(text.c_str());
    if (size > 0) {
        std::string message = std::string("{\"calling_method_name\":\"") + kNames[data[0] % kNameCount] +
                              "\",\"calling_method_params\":" + text.substr(1) + "}";
        NDKHelper::HandleNativeCall(message.c_str());
    }
    Director::instance().stepFrame();
    return 0;
}
