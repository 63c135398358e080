#pragma once
// Transport of the JSON messages between native code and the Java host. With a Java
// VM the messages cross through JNI; without one (desktop and headless runs) a host
// stand-in plays the Java side. Either way every message is traced here.
//
// A message is a JSON object {"calling_method_name": ..., "calling_method_params": ...}.

#include <functional>
#include <string>

namespace loom {

class HostBridge {
public:
    static HostBridge& instance();

    // Native to Java. `message` is the JSON text of the whole message.
    void sendToHost(const std::string& message);
    // Java to native: the host calls the game's entry with a method name and the
    // parameters' JSON text (empty for none). Delivered at once, on the main thread.
    void receiveFromHost(const std::string& method, const std::string& paramsJson);

    // Where sendToHost's messages go: JNI, or the desktop/headless stand-in.
    using Transport = std::function<void(const std::string& message)>;
    void setTransport(Transport transport) { transport_ = std::move(transport); }
    bool hasTransport() const { return static_cast<bool>(transport_); }

    // The game's native entry, which receives the host's calls.
    using NativeEntry = std::function<void(const std::string& method, const std::string& paramsJson)>;
    void setNativeEntry(NativeEntry entry) { entry_ = std::move(entry); }

    void reset();

private:
    Transport transport_;
    NativeEntry entry_;
};

}  // namespace loom
