/*
 * Carries JSON messages between the Java host and the engine. An incoming text is parsed in
 * HandleNativeCall and goes to HandleMessage, which takes the first registry entry of that name
 * and either stores a banner height or queues the selector as an action on its target. In the
 * other direction SendMessageWithParams turns engine objects into JSON text and hands it to the
 * HostBridge. The entries live in one process-wide list, and those with a dead target are swept
 * out on adding, dispatching and listing.
 */
#include "promo/NDKHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/bridge/host_bridge.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/values.h"

using namespace loom;

namespace {

std::vector<NDKCallbackNode>& registry() {
    static std::vector<NDKCallbackNode> entries;
    return entries;
}

// An entry whose target was destroyed is gone: it can never be called again.
void dropDeadEntries() {
    // Survivors keep their order, so the first entry of a name stays the first. An entry added
    // with a null target goes here too.
    std::erase_if(registry(), [](const NDKCallbackNode& e) { return e.getTarget() == nullptr; });
}

// Real values read as a default-formatted text stream writes them (6 significant digits).
std::string realText(double v) {
    std::ostringstream out;
    // 2.0 becomes "2" and 1234567.0 becomes "1.23457e+06", so digits past the sixth are lost.
    out << v;
    return out.str();
}

// A banner height is a decimal number of pixels that fits the integer key; "loadADMob"
// is not one, and neither is a number too big to store.
bool parseHeight(const char* text, long& out) {
    if (!text || !*text) return false;
    // strtol would skip white space and a plus sign: the host sends bare digits.
    if (*text != '-' && (*text < '0' || *text > '9')) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success: an old ERANGE would make a
    // good number fail.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // A lone "-" converts nothing and leaves end at text; "50px" stops at the p. Both are refused.
    if (end == text || *end != '\0' || errno == ERANGE) return false;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = v;
    return true;
}

void dispatchBannerHeight(json_t* bundle) {
    const char* text = json_is_string(bundle) ? json_string_value(bundle) : nullptr;
    long height = 0;
    if (!parseHeight(text, height)) {
        log::info("returnFromBanner: bundleid '%s' is not a banner height; ignored", text ? text : "?");
        return;
    }
    int sceneHeight = sceneHeightPixels();
    if (!bannerHeightUsable(height, sceneHeight)) {
        log::info("returnFromBanner: a banner of %ld pixels does not fit a scene of %d; ignored", height, sceneHeight);
        return;
    }
    settings::adData.set(static_cast<int>(height));
    settings::scaleY.set(true);
    // The check above has ruled out a zero scene height, so the division is defined. A banner of
    // 100 in a scene of 800 gives 0.875, which is just logged here.
    float scale = 1.0f - static_cast<float>(height) / static_cast<float>(sceneHeight);
    log::debug("ad size form java %f", static_cast<double>(height));
    log::debug("device scene height %d", sceneHeight);
    log::debug("scale of scene %f", static_cast<double>(scale));
    SendMessageWithParams("hideAd", nullptr);
    log::debug("breaked here");
}

}  // namespace

bool bannerHeightUsable(long bannerPixels, int scenePixels) {
    // The comparison is strict: in a scene of 800 pixels a banner of 399 passes and one of 400
    // does not.
    return scenePixels > 0 && bannerPixels > 0 && bannerPixels * 2 < static_cast<long>(scenePixels);
}

int sceneHeightPixels() {
    // With no current view, a scale of 1 and the design height are used instead.
    View* view = currentView();
    float scaleY = view ? view->scaleY() : 1.0f;
    float winHeight = view ? view->designHeight() : kDesignHeight;
    return static_cast<int>(scaleY * winHeight);
}

NDKCallbackNode::NDKCallbackNode(std::string group, std::string name, NDKSelector selector, Node* target)
    : group_(std::move(group)), name_(std::move(name)), selector_(selector), target_(target) {}

// A name may be registered twice: both entries stay, and HandleMessage answers with the first. A
// null group is kept as "", which RemoveSelectorsInGroup(nullptr) then matches.
void NDKHelper::AddSelector(const char* group, const char* name, NDKSelector selector, Node* target) {
    dropDeadEntries();
    registry().emplace_back(group ? group : "", name ? name : "", selector, target);
}

void NDKHelper::RemoveSelectorsInGroup(const char* group) {
    dropDeadEntries();
    std::string g = group ? group : "";
    auto& entries = registry();
    // Each removal moves the last entry into the freed place: test the same index again.
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].getGroup() == g) {
            RemoveAtIndex(i);
        } else {
            ++i;
        }
    }
}

void NDKHelper::RemoveAtIndex(size_t index) {
    auto& entries = registry();
    if (index >= entries.size()) return;
    // Removing index 0 of A, B, C leaves C, B. The order is not kept, which matters when two
    // entries share a name.
    if (index != entries.size() - 1) entries[index] = entries.back();
    entries.pop_back();
}

// The reference is to the live list, so adding or removing entries while walking it breaks the
// walk.
const std::vector<NDKCallbackNode>& NDKHelper::Selectors() {
    dropDeadEntries();
    return registry();
}

void NDKHelper::ClearSelectors() { registry().clear(); }

json_t* NDKHelper::GetJsonFromObject(Object* object) {
    if (auto* dict = dynamic_cast<Dictionary*>(object)) {
        json_t* out = json_object();
        for (const auto& [key, value] : dict->entries()) {
            // Jansson leaves out a member whose value is nothing.
            json_object_set_new(out, key.c_str(), GetJsonFromObject(value));
        }
        return out;
    }
    if (auto* array = dynamic_cast<Array*>(object)) {
        json_t* out = json_array();
        // Jansson takes over the new reference and refuses a null one, so an item with no JSON
        // form is skipped and the later ones move up.
        for (Object* item : array->items()) json_array_append_new(out, GetJsonFromObject(item));
        return out;
    }
    if (auto* str = dynamic_cast<String*>(object)) return json_string(str->value().c_str());
    return nullptr;
}

Object* NDKHelper::GetObjectFromJson(json_t* json) {
    if (!json) return nullptr;
    switch (json_typeof(json)) {
        case JSON_OBJECT: {
            Dictionary* dict = Dictionary::create();
            const char* key = nullptr;
            json_t* value = nullptr;
            json_object_foreach(json, key, value) {
                // JSON null makes nothing: the key is left out.
                if (Object* converted = GetObjectFromJson(value)) dict->set(key, converted);
            }
            return dict;
        }
        case JSON_ARRAY: {
            Array* array = Array::create();
            array->reserve(json_array_size(json));
            size_t i = 0;
            json_t* value = nullptr;
            json_array_foreach(json, i, value) {
                // [1, null, 2] gives two items, so positions after a null shift down by one.
                if (Object* converted = GetObjectFromJson(value)) array->add(converted);
            }
            return array;
        }
        case JSON_STRING: return String::create(json_string_value(json));
        // Numbers and booleans become text, so sending a received 5 back to the host gives "5".
        case JSON_INTEGER: return String::create(std::to_string(json_integer_value(json)));
        case JSON_REAL: return String::create(realText(json_real_value(json)));
        case JSON_TRUE: return String::create("1");
        case JSON_FALSE: return String::create("0");
        case JSON_NULL: return nullptr;
    }
    return nullptr;
}

void NDKHelper::HandleMessage(json_t* methodName, json_t* methodParams) {
    if (!methodName || !json_is_string(methodName)) return;
    std::string name = json_string_value(methodName);
    dropDeadEntries();
    for (const NDKCallbackNode& entry : registry()) {
        if (entry.getName() != name) continue;
        // Only the banner's reply carries a height; any other message with a "bundleid"
        // (an interstitial's close, say) goes to its selector like every message.
        json_t* bundle = name == kBannerReply && json_is_object(methodParams)
                             ? json_object_get(methodParams, "bundleid")
                             : nullptr;
        // This sits inside the loop, so a height is read only if an entry named returnFromBanner
        // is registered. A reply without a bundleid goes to that entry's selector.
        if (bundle) {
            dispatchBannerHeight(bundle);
            return;
        }
        Node* target = entry.getTarget();
        NDKSelector selector = entry.getSelector();
        if (!target || !selector) return;
        // The selector runs when the target's actions next step, never inside the entry.
        Object* params = GetObjectFromJson(methodParams);
        // The lambda copies the selector, so the entry may be removed before the action runs. The
        // parameters are converted beforehand because HandleNativeCall releases the JSON tree once
        // the dispatch returns.
        target->run(new Sequence({new CallWithData(
            [selector](Node* node, Object* data) { (node->*selector)(node, data); }, params)}));
        return;
    }
}

void NDKHelper::HandleNativeCall(const char* text) {
    json_error_t error;
    json_t* root = json_loads(text ? text : "", 0, &error);
    if (!root) {
        std::fprintf(stderr, "error: on line %d: %s\n", error.line, error.text);
        return;
    }
    if (json_is_object(root)) {
        // json_object_get lends its references, so the root must live until the dispatch returns.
        // A missing name comes as null, and HandleMessage ignores it.
        HandleMessage(json_object_get(root, "calling_method_name"), json_object_get(root, "calling_method_params"));
    }
    json_decref(root);
}

extern "C" void SendMessageWithParams(const std::string& methodName, Object* params) {
    if (methodName.empty()) return;
    json_t* message = json_object();
    json_object_set_new(message, "calling_method_name", json_string(methodName.c_str()));
    if (params) {
        if (json_t* converted = NDKHelper::GetJsonFromObject(params)) {
            json_object_set_new(message, "calling_method_params", converted);
        }
    }
    // Escaping to ASCII makes the text the same in UTF-8 and in Java's modified UTF-8, which
    // NewStringUTF expects. For "hideAd" without parameters it is
    // {"calling_method_name":"hideAd"}.
    char* text = json_dumps(message, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_PRESERVE_ORDER);
    if (text) {
        HostBridge::instance().sendToHost(text);
        free(text);
    }
    json_decref(message);
}
