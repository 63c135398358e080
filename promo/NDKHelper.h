#pragma once
// The game's side of the Java message bridge: named messages out to the Java host,
// and a registry of selectors that answer the messages the host sends back.

#include <jansson.h>

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"

// A member function of any engine object, called with the target and the message's
// parameters (a Dictionary, Array or String, or null).
using NDKSelector = void (loom::Object::*)(loom::Node* sender, loom::Object* params);

#define ndk_selector(fn) static_cast<NDKSelector>(&fn)

class NDKCallbackNode {
public:
    NDKCallbackNode(std::string group, std::string name, NDKSelector selector, loom::Node* target);

    NDKSelector getSelector() const { return selector_; }
    // Null once the target has been destroyed.
    loom::Node* getTarget() const { return target_.get(); }
    std::string getName() const { return name_; }
    std::string getGroup() const { return group_; }

private:
    std::string group_;
    std::string name_;
    NDKSelector selector_;
    loom::Weak<loom::Node> target_;
};

class NDKHelper {
public:
    static void AddSelector(const char* group, const char* name, NDKSelector selector, loom::Node* target);
    static void RemoveSelectorsInGroup(const char* group);
    // Removes one entry by moving the last entry into its place.
    static void RemoveAtIndex(size_t index);

    // A new JSON value (owned by the caller) for a Dictionary, Array or String; null
    // for anything else.
    static json_t* GetJsonFromObject(loom::Object* object);
    // An autoreleased value object for a JSON value; null for JSON null.
    static loom::Object* GetObjectFromJson(json_t* json);

    // Dispatches one message from the host.
    static void HandleMessage(json_t* methodName, json_t* methodParams);

    // The native entry's work: parses the JSON text of a whole message and dispatches it.
    static void HandleNativeCall(const char* text);

    // The registry in order (entries whose target died are dropped first).
    static const std::vector<NDKCallbackNode>& Selectors();
    static void ClearSelectors();
};

// The scene's height in screen pixels, as the banner's height is measured: the view's
// vertical scale times the window's height in points.
int sceneHeightPixels();

// A banner may take less than half of a scene that has a height at all: anything else
// (0, negative, a banner taller than the game itself) would squash the scene to a strip.
bool bannerHeightUsable(long bannerPixels, int scenePixels);

// The only message whose "bundleid" is a banner height.
inline constexpr const char* kBannerReply = "returnFromBanner";

// Sends a message to the Java host; `params` may be null. An empty name sends nothing.
extern "C" void SendMessageWithParams(const std::string& methodName, loom::Object* params);
