// The native entry the Java host calls, and the JNI transport of messages to Java.
// Without a Java VM (desktop and headless runs) the host stand-in delivers the
// host's calls through the same entry.

#include <jni.h>

#include <string>

#include "engine/bridge/host_bridge.h"
#include "engine/core/trace.h"
#include "promo/NDKHelper.h"

namespace {

JavaVM* g_vm = nullptr;
constexpr const char* kHostClass = "com/lumenkite/RunwayDreamsAtelier/AndroidNDKHelper";
constexpr const char* kReceiveMethod = "RecieveCppMessage";
constexpr const char* kReceiveSignature = "(Ljava/lang/String;)V";

JNIEnv* currentEnv() {
    if (!g_vm) return nullptr;
    JNIEnv* env = nullptr;
    if (g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return nullptr;
    return env;
}

// Hands one message to the Java class's static receiver; dropped when it is not there.
void sendThroughJni(const std::string& message) {
    JNIEnv* env = currentEnv();
    if (!env) return;
    jclass cls = env->FindClass(kHostClass);
    if (!cls) {
        env->ExceptionClear();
        return;
    }
    jmethodID method = env->GetStaticMethodID(cls, kReceiveMethod, kReceiveSignature);
    if (!method) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return;
    }
    jstring text = env->NewStringUTF(message.c_str());
    env->CallStaticVoidMethod(cls, method, text);
    if (env->ExceptionCheck()) env->ExceptionClear();
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(cls);
}

// The whole message text for a host call given as a method and its parameters' text.
std::string messageText(const std::string& method, const std::string& paramsJson) {
    std::string text = "{\"calling_method_name\":" + loom::Trace::quote(method);
    if (!paramsJson.empty()) text += ",\"calling_method_params\":" + paramsJson;
    return text + "}";
}

}  // namespace

namespace ndkbridge {

// Makes the host's calls reach the selector registry. Called once at launch.
void installNativeEntry() {
    loom::HostBridge::instance().setNativeEntry([](const std::string& method, const std::string& params) {
        NDKHelper::HandleNativeCall(messageText(method, params).c_str());
    });
}

}  // namespace ndkbridge

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    g_vm = vm;
    loom::HostBridge::instance().setTransport(sendThroughJni);
    ndkbridge::installNativeEntry();
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL Java_com_lumenkite_RunwayDreamsAtelier_AndroidNDKHelper_CPPNativeCallHandler(
    JNIEnv* env, jobject, jstring json) {
    if (!json) return;
    const char* text = env->GetStringUTFChars(json, nullptr);
    if (!text) return;
    std::string copy = text;
    env->ReleaseStringUTFChars(json, text);
    // Trace what the host sent as it arrived, then dispatch it.
    NDKHelper::HandleNativeCall(copy.c_str());
}
