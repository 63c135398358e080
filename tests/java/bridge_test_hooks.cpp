// Native hooks for the Java bridge test: what the game would do on its own (open the
// store, register the banner selector, send a message, step frames), made callable from
// BridgeTest.java so the test can drive both sides of the bridge in one Java VM.

#include <jni.h>

#include <string>

#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/core/values.h"
#include "engine/files/file_system.h"
#include "engine/store/store.h"
#include "promo/NDKHelper.h"

using namespace loom;

namespace {

// Stands in for the screen that asked for a banner; counts the selector's calls.
class BannerWatcher : public Node {
public:
    void returnFromBanner(Node*, Object* params) {
        ++calls;
        auto* dict = dynamic_cast<Dictionary*>(params);
        label = dict ? dict->getString("label") : "";
    }
    int calls = 0;
    std::string label;  // the last call's "label" parameter, as UTF-8
};

Ref<BannerWatcher>& watcher() {
    static Ref<BannerWatcher> w;
    return w;
}

std::string text(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_openStore(JNIEnv* env, jclass,
                                                                                        jstring dir) {
    std::string path = text(env, dir);
    FileSystem::instance().setWritableDir(path);
    bool opened = Store::instance().open(FileSystem::instance().writablePath(Store::kFileName));
    return opened && Store::instance().persistent() ? JNI_TRUE : JNI_FALSE;
}

// A running scene holding a live node, registered as the banner request does.
JNIEXPORT void JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_registerBannerSelector(JNIEnv*, jclass) {
    Scene* scene = make<Scene>();
    watcher() = Ref<BannerWatcher>(make<BannerWatcher>());
    scene->addChild(watcher().get());
    Director::instance().runFirstScene(scene);
    NDKHelper::RemoveSelectorsInGroup("bannerSel");
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", ndk_selector(BannerWatcher::returnFromBanner),
                           watcher().get());
}

// "showAd" with a parameter object, one of its values outside ASCII.
JNIEXPORT void JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_sendShowAd(JNIEnv*, jclass) {
    Dictionary* params = Dictionary::create();
    params->set("where", String::create("top"));
    params->set("label", String::create("caf\xc3\xa9"));
    SendMessageWithParams("showAd", params);
}

JNIEXPORT void JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_stepFrames(JNIEnv*, jclass, jint count) {
    for (jint i = 0; i < count; ++i) Director::instance().stepFrame();
}

JNIEXPORT jint JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_selectorCalls(JNIEnv*, jclass) {
    return watcher() ? watcher()->calls : -1;
}

// As bytes: a Java string made from them would read them as modified UTF-8.
JNIEXPORT jbyteArray JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_lastLabel(JNIEnv* env, jclass) {
    std::string label = watcher() ? watcher()->label : "";
    jbyteArray out = env->NewByteArray(static_cast<jsize>(label.size()));
    env->SetByteArrayRegion(out, 0, static_cast<jsize>(label.size()), reinterpret_cast<const jbyte*>(label.data()));
    return out;
}

// Read back from the file, not the store's memory: closing and opening again.
JNIEXPORT jint JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_storedInt(JNIEnv* env, jclass,
                                                                                    jstring key) {
    Store& store = Store::instance();
    store.open(store.path());
    return store.getInt(text(env, key), -1);
}

JNIEXPORT jboolean JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_storedBool(JNIEnv* env, jclass,
                                                                                        jstring key) {
    Store& store = Store::instance();
    store.open(store.path());
    return store.getBool(text(env, key), false) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_lumenkite_RunwayDreamsAtelier_BridgeTest_shutdown(JNIEnv*, jclass) {
    NDKHelper::ClearSelectors();
    Director::instance().reset();
    watcher().reset();
    Store::instance().close();
}

}  // extern "C"
