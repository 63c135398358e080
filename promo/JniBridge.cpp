// The native entry the Java host calls, and the JNI transport of messages to Java.
// Without a Java VM (desktop and headless runs) the host stand-in delivers the
// host's calls through the same entry.

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The host class and its receiver, looked up once while the library loads: on Android
// a lookup from a thread without an app frame on its stack would not find the app's
// classes. Null when the class was not loadable then; each send tries again.
jclass g_hostClass = nullptr;
jmethodID g_receive = nullptr;

bool lookUpHostClass(JNIEnv* env) {
    if (g_hostClass) return true;
    jclass local = env->FindClass(kHostClass);
    if (!local) {
        env->ExceptionClear();
        return false;
    }
    jmethodID method = env->GetStaticMethodID(local, kReceiveMethod, kReceiveSignature);
    if (!method) {
        env->ExceptionClear();
        env->DeleteLocalRef(local);
        return false;
    }
    g_hostClass = static_cast<jclass>(env->NewGlobalRef(local));
    g_receive = method;
    env->DeleteLocalRef(local);
    return g_hostClass != nullptr;
}

// Hands one message to the Java class's static receiver; dropped when it is not there.
void sendThroughJni(const std::string& message) {
    JNIEnv* env = currentEnv();
    if (!env || !lookUpHostClass(env)) return;
    jstring text = env->NewStringUTF(message.c_str());
    env->CallStaticVoidMethod(g_hostClass, g_receive, text);
    if (env->ExceptionCheck()) env->ExceptionClear();
    env->DeleteLocalRef(text);
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The Java string as UTF-8. GetStringUTFChars would give Java's modified UTF-8, which
// writes a character beyond the first plane (an emoji) as two three-byte halves that
// the JSON parser refuses; a lone half becomes U+FFFD.
std::string utf8Of(JNIEnv* env, jstring s) {
    jsize n = env->GetStringLength(s);
    std::vector<jchar> units(static_cast<size_t>(n));
    env->GetStringRegion(s, 0, n, units.data());
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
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
    if (JNIEnv* env = currentEnv()) lookUpHostClass(env);
    loom::HostBridge::instance().setTransport(sendThroughJni);
    ndkbridge::installNativeEntry();
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL Java_com_lumenkite_RunwayDreamsAtelier_AndroidNDKHelper_CPPNativeCallHandler(
    JNIEnv* env, jobject, jstring json) {
    if (!json) return;
    NDKHelper::HandleNativeCall(utf8Of(env, json).c_str());
}
