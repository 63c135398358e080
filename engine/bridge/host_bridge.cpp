/*
 * Passes messages between the game and its host through two replaceable callbacks, tracing each
 * before delivery. An outgoing message is a single JSON text, parsed only for the trace and
 * delivered unchanged; an incoming one arrives with method and parameters already apart. With no
 * callback set, an outgoing message is just logged at debug level and an incoming one is dropped
 * after its trace.
 */
#include "engine/bridge/host_bridge.h"

#include <jansson.h>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace loom {

namespace {

// The compact JSON of a parsed value, or "null".
std::string compact(json_t* value) {
    if (!value) return "null";
    // JSON_ENCODE_ANY is needed because parameters may be a bare number or string. The text is
    // allocated by jansson and must be freed here.
    char* text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY | JSON_PRESERVE_ORDER);
    std::string out = text ? text : "null";
    free(text);
    return out;
}

void traceMessage(const char* ev, const std::string& name, const std::string& paramsJson) {
    if (!Trace::enabled()) return;
    std::string params = "null";
    if (!paramsJson.empty()) {
        json_error_t err;
        json_t* parsed = json_loads(paramsJson.c_str(), JSON_DECODE_ANY, &err);
        // Text that does not parse is traced as a quoted string. json_decref accepts the null this
        // leaves.
        params = parsed ? compact(parsed) : Trace::quote(paramsJson);
        json_decref(parsed);
    }
    Trace::event(ev).str("name", name).raw("params", params).emit();
}

}  // namespace

HostBridge& HostBridge::instance() {
    static HostBridge* b = new HostBridge();
    return *b;
}

void HostBridge::sendToHost(const std::string& message) {
    if (Trace::enabled()) {
        json_error_t err;
        json_t* root = json_loads(message.c_str(), 0, &err);
        std::string name;
        std::string params = "null";
        if (root && json_is_object(root)) {
            if (json_t* n = json_object_get(root, "calling_method_name"); json_is_string(n)) name = json_string_value(n);
            if (json_t* p = json_object_get(root, "calling_method_params")) params = compact(p);
        }
        // json_object_get lends its results, so only the root is released, after name and params
        // have been copied out.
        json_decref(root);
        Trace::event("to-host").str("name", name).raw("params", params).emit();
    }
    if (transport_) {
        transport_(message);
    } else {
        log::debug("no host to send to: %s", message.c_str());
    }
}

void HostBridge::receiveFromHost(const std::string& method, const std::string& paramsJson) {
    traceMessage("from-host", method, paramsJson);
    if (entry_) entry_(method, paramsJson);
}

void HostBridge::reset() {
    transport_ = nullptr;
    entry_ = nullptr;
}

}  // namespace loom
