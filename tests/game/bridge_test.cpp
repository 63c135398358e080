// The Java message bridge: the selector registry, dispatch of the host's messages, the
// banner height, and the JSON conversions both ways.

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "engine/bridge/host_bridge.h"
#include "engine/core/application.h"
#include "engine/core/values.h"
#include "game/support/game_fixture.h"
#include "promo/NDKHelper.h"

using namespace loom;

namespace {

// One selector call as the receiver saw it.
struct Heard {
    std::string who;
    // Kept for comparison only. The receiver may already be destroyed when a test reads the
    // journal, so this pointer must not be dereferenced.
    Node* sender;
    // Holds a reference to the parameters, so a test can still inspect them after the dispatch
    // that delivered them is over.
    Ref<Object> params;
};

// The list is a function-local static and outlives each test, so the fixture has to empty it or
// calls would leak from one test into the next.
std::vector<Heard>& journal() {
    static std::vector<Heard> calls;
    return calls;
}

// A node whose selectors write into the journal, so a call is seen even after the
// receiver itself is gone.
class Receiver : public Node {
public:
    explicit Receiver(std::string label) : label_(std::move(label)) {}
    // The label is copied into the record, which is why an entry stays readable after its receiver
    // has gone. The signature has to match what ndk_selector accepts.
    void got(Node* sender, Object* params) { journal().push_back({label_, sender, params}); }

private:
    std::string label_;
};

// Labels come back in call order, so comparing the result with a one-element list proves both who
// was called and that nobody else was.
std::vector<std::string> whoHeard() {
    std::vector<std::string> out;
    for (const Heard& h : journal()) out.push_back(h.who);
    return out;
}

// "ev detail" for the trace's store, log and to-host events ("store adData", "log breaked
// here", "to-host hideAd null").
std::string shortForm(const std::string& line) {
    json_error_t err;
    json_t* root = json_loads(line.c_str(), 0, &err);
    // Jansson's getters accept null and return null, so a line that fails to parse, or has no
    // "ev", ends up as an empty event name and gives an empty result.
    const char* evText = json_string_value(json_object_get(root, "ev"));
    std::string ev = evText ? evText : "";
    std::string out;
    if (ev == "store") out = "store " + std::string(json_string_value(json_object_get(root, "key")));
    if (ev == "log") out = "log " + std::string(json_string_value(json_object_get(root, "text")));
    if (ev == "to-host") {
        // JSON_ENCODE_ANY is needed because the parameters may be a bare null, which json_dumps
        // otherwise refuses to write. The text it returns is allocated for the caller and has to
        // be freed.
        char* params = json_dumps(json_object_get(root, "params"), JSON_COMPACT | JSON_ENCODE_ANY);
        out = "to-host " + std::string(json_string_value(json_object_get(root, "name"))) + " " + params;
        free(params);
    }
    // The strings read above are borrowed from this tree. They have been copied into out by now,
    // so the tree can be released.
    json_decref(root);
    return out;
}

// JSON_DECODE_ANY lets a bare scalar such as 3 or "96" parse as a whole document. The caller owns
// the returned reference and must json_decref it; malformed text gives null.
json_t* parse(const std::string& text) {
    json_error_t err;
    return json_loads(text.c_str(), JSON_DECODE_ANY, &err);
}

std::string dump(json_t* value) {
    if (!value) return "<none>";
    char* text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY | JSON_PRESERVE_ORDER);
    std::string out = text;
    free(text);
    return out;
}

}  // namespace

class MessageBridge : public loom::testing::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        journal().clear();
    }
    void TearDown() override {
        // Emptied before the base teardown, so the parameter objects held by the journal are let
        // go while the fixture is still standing.
        journal().clear();
        GameTest::TearDown();
    }

    // A live receiver on the running stage.
    Receiver* receiver(const std::string& label) {
        // A node from make is held by the pool until the next frame, and addChild gives the stage
        // its own hold. A test that wants removal from the stage to destroy the receiver must
        // therefore run a frame first.
        auto* r = make<Receiver>(label);
        stage()->addChild(r);
        return r;
    }
    void listen(const char* group, const char* name, Receiver* r) {
        NDKHelper::AddSelector(group, name, ndk_selector(Receiver::got), r);
    }
    // Names are listed in registry order, which matters to the tests on removal; those that don't
    // care about order sort the result.
    std::vector<std::string> registryNames() const {
        std::vector<std::string> names;
        for (const NDKCallbackNode& e : NDKHelper::Selectors()) names.push_back(e.getName());
        return names;
    }
    // What the trace shows of store writes, log lines and messages to Java from line `from` on.
    std::vector<std::string> effectsSince(size_t from) const {
        // Take trace.lines().size() before the action and pass it as from. Events that shortForm
        // doesn't know give an empty string and are skipped, so an empty result means no store
        // write, log line or message to Java.
        std::vector<std::string> out;
        for (size_t i = from; i < trace.lines().size(); ++i) {
            if (std::string s = shortForm(trace.lines()[i]); !s.empty()) out.push_back(s);
        }
        return out;
    }
};

// --- dispatch -----------------------------------------------------------------------

TEST_F(MessageBridge, AMessageWithoutParametersCallsTheSelectorWithNullOnTheTargetsNextStep) {
    Receiver* r = receiver("r");
    listen("grp", "ping", r);

    // Delivery takes two steps: this call only queues the selector, and the next frame runs it.
    fromHost("ping");
    EXPECT_TRUE(journal().empty()) << "the selector ran inside the native entry";

    frames(1);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].sender, r);
    EXPECT_EQ(journal()[0].params.get(), nullptr);
    // Further frames must not repeat the call: a queued selector runs once.
    frames(3);
    EXPECT_EQ(journal().size(), 1u);
}

// The receiver gets text whatever the JSON type was: the integer 3 becomes "3", true becomes "1"
// and the real 1.5 becomes "1.5".
TEST_F(MessageBridge, IntegerTrueAndRealParametersArriveAsADictionaryOfStrings) {
    listen("grp", "ping", receiver("r"));
    fromHost("ping", R"({"count":3,"flag":true,"ratio":1.5})");
    frames(1);

    ASSERT_EQ(journal().size(), 1u);
    auto* dict = dynamic_cast<Dictionary*>(journal()[0].params.get());
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->size(), 3u);
    for (const char* key : {"count", "flag", "ratio"}) {
        EXPECT_NE(dynamic_cast<String*>(dict->get(key)), nullptr) << key;
    }
    EXPECT_EQ(dict->getString("count"), "3");
    EXPECT_EQ(dict->getString("flag"), "1");
    EXPECT_EQ(dict->getString("ratio"), "1.5");
}

// The two entries sit in different groups, so the match is by name alone and registry order
// decides: the entry added first wins and the search stops there.
TEST_F(MessageBridge, OfTwoEntriesWithOneNameOnlyTheFirstIsCalled) {
    listen("one", "ping", receiver("first"));
    listen("two", "ping", receiver("second"));
    fromHost("ping", R"({"a":"b"})");
    frames(2);
    EXPECT_EQ(whoHeard(), std::vector<std::string>{"first"});
}

TEST_F(MessageBridge, AMessageNoEntryAnswersDoesNothing) {
    listen("grp", "ping", receiver("r"));
    fromHost("pong", R"({"a":"b"})");
    frames(2);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(sent().empty());
}

// The second entry, whose target stays alive, shows that destroying a target takes out its own
// entry and leaves the others.
TEST_F(MessageBridge, ADestroyedTargetIsNeverCalledAndItsEntryLeavesTheRegistry) {
    listen("grp", "other", receiver("live"));
    // Created with new rather than make, so the test holds the sole reference and the release
    // below destroys the object at once instead of at the pool's next drain.
    auto* doomed = new Receiver("doomed");
    listen("grp", "ping", doomed);
    ASSERT_EQ(registryNames().size(), 2u);
    doomed->release();
    EXPECT_EQ(registryNames(), std::vector<std::string>{"other"});

    // A new object may take the dead one's address: it must not inherit the entry.
    auto* successor = new Receiver("successor");
    stage()->addChild(successor);
    // This gives up the test's own reference. The stage still holds the successor, so it is alive
    // and could be called if a stale entry pointed at its address.
    successor->release();
    fromHost("ping");
    frames(2);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(registryNames(), std::vector<std::string>{"other"});
}

TEST_F(MessageBridge, ATargetDestroyedBeforeItsPendingCallRunsIsNotCalled) {
    Receiver* r = receiver("r");
    listen("grp", "ping", r);
    frames(1);  // the pool lets go of the receiver: the stage alone holds it now

    fromHost("ping", R"({"a":"b"})");
    // The stage held the last reference, so this destroys the receiver between the queueing of the
    // call and the frame that would have run it. Both the queued call and the registry entry have
    // to go with it.
    r->removeFromParent();
    frames(3);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(registryNames().empty());
}

TEST_F(MessageBridge, MessagesWhoseNameIsNotAStringAreIgnored) {
    listen("grp", "ping", receiver("ping"));
    // An entry is registered under the text 42 so that a number turned into a string by mistake
    // would find a receiver and show up in the journal.
    listen("grp", "42", receiver("42"));
    const char* texts[] = {
        R"({"calling_method_name":42})",
        R"({"calling_method_name":null,"calling_method_params":{"a":"b"}})",
        R"({"calling_method_name":["ping"]})",
        R"({"calling_method_name":{"ping":"ping"}})",
        R"({"calling_method_name":true})",
        R"({"calling_method_params":{"calling_method_name":"ping"}})",
        R"(["ping"])",
    };
    for (const char* text : texts) {
        ::testing::internal::CaptureStderr();
        // The raw text goes straight to the handler, since these messages are malformed in ways
        // that a call by method name could not express.
        NDKHelper::HandleNativeCall(text);
        frames(1);
        // Each of these texts is valid JSON, so the parse-error output must stay silent; the
        // message is dropped for its shape, not its syntax.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << text;
        EXPECT_TRUE(journal().empty()) << text;
    }
    EXPECT_TRUE(sent().empty());
}

TEST_F(MessageBridge, TextThatIsNotJsonWritesTheParseErrorToStandardErrorAndNothingElse) {
    listen("grp", "ping", receiver("r"));
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"", 1},
        {"not json", 1},
        {"{\"calling_method_name\":\"ping\",}", 1},
        {"{\n\"calling_method_name\":\n\"ping\"\n", 4},
        {"{\"calling_method_name\":\"ping\"} trailing", 1},
    };
    size_t traced = trace.lines().size();
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        NDKHelper::HandleNativeCall(c.text);
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string prefix = "error: on line " + std::to_string(c.line) + ": ";
        EXPECT_EQ(err.substr(0, prefix.size()), prefix) << c.text << " gave " << err;
        // The extra 1 stands for the closing newline, so passing requires at least one character
        // of actual error text after the prefix.
        EXPECT_GT(err.size(), prefix.size() + 1) << "no error text for " << c.text;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(err.back(), '\n');
    }
    frames(2);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(sent().empty());
    // Standard error is the only outlet: nothing may be stored, logged to the trace or sent to
    // Java.
    EXPECT_EQ(effectsSince(traced), std::vector<std::string>{});
}

// --- the registry --------------------------------------------------------------------

TEST_F(MessageBridge, RemovingAGroupRemovesAllOfItsEntriesAndNoOther) {
    // Each letter is an entry's group, in registry order; the entries are named e0, e1, ...
    const char* layouts[] = {"", "A", "AAA", "B", "ABAB", "BABA", "ABAA", "AAB", "BAA", "BBAB", "ABBA", "AABAA"};
    Receiver* r = receiver("r");
    for (const char* text : layouts) {
        std::string layout = text;
        NDKHelper::ClearSelectors();
        std::vector<std::string> keep;
        // For "ABAB" the entries are e0 to e3 and keep ends up as e1 and e3. Layouts with
        // neighbouring or trailing A entries matter because a removal can move the last entry into
        // the freed slot: in "ABAA", taking out e0 that way puts e3, another A, at index 0, where
        // it has to be examined again.
        for (size_t i = 0; i < layout.size(); ++i) {
            std::string name = "e" + std::to_string(i);
            std::string group(1, layout[i]);
            NDKHelper::AddSelector(group.c_str(), name.c_str(), ndk_selector(Receiver::got), r);
            if (layout[i] != 'A') keep.push_back(name);
        }
        NDKHelper::RemoveSelectorsInGroup("A");
        std::vector<std::string> left = registryNames();
        // Removal may reorder the survivors, so they are sorted before the comparison. The layouts
        // are shorter than ten entries, so text order equals numeric order and keep is already
        // sorted.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, keep) << layout;
        for (const NDKCallbackNode& e : NDKHelper::Selectors()) EXPECT_EQ(e.getGroup(), "B") << layout;
    }
}

// Order is not preserved on removal: taking index 0 from e0, e1, e2, e3 leaves e3, e1, e2.
// Removing the last entry moves nothing, and index 4, one past the end, leaves the registry as it
// was. Code that removes while walking the list has to allow for this.
TEST_F(MessageBridge, RemovingOneEntryMovesTheLastIntoItsPlace) {
    Receiver* r = receiver("r");
    struct Case {
        size_t index;
        std::vector<std::string> left;
    } cases[] = {
        {0, {"e3", "e1", "e2"}},
        {1, {"e0", "e3", "e2"}},
        {3, {"e0", "e1", "e2"}},
        {4, {"e0", "e1", "e2", "e3"}},
    };
    for (const Case& c : cases) {
        NDKHelper::ClearSelectors();
        for (const char* name : {"e0", "e1", "e2", "e3"}) listen("g", name, r);
        NDKHelper::RemoveAtIndex(c.index);
        EXPECT_EQ(registryNames(), c.left) << c.index;
    }
}

TEST_F(MessageBridge, AnEntryLeftAfterAGroupRemovalStillAnswers) {
    listen("A", "gone", receiver("a"));
    listen("B", "ping", receiver("b"));
    listen("A", "gone-too", receiver("a2"));
    // The receivers of group A are still alive on the stage, so their silence below comes from the
    // group removal and not from a destroyed target.
    NDKHelper::RemoveSelectorsInGroup("A");
    fromHost("gone");
    fromHost("gone-too");
    fromHost("ping");
    frames(1);
    EXPECT_EQ(whoHeard(), std::vector<std::string>{"b"});
}

// --- the banner height -------------------------------------------------------------------

TEST_F(MessageBridge, ABannerHeightIsStoredLoggedAndAnsweredWithHideAdWithoutCallingTheSelector) {
    struct Case {
        float framePixelsHigh;
        const char* height;
        // The log lines expected for the case. The scale is 1 minus the banner's share of the
        // frame height: 96 of 960 gives 0.9, 96 of 1920 gives 0.95, and 64 of 1280 also gives
        // 0.95.
        std::vector<std::string> logged;
    } cases[] = {
        {960.0f, "96", {"ad size form java 96.000000", "device scene height 960", "scale of scene 0.900000"}},
        {1920.0f, "96", {"ad size form java 96.000000", "device scene height 1920", "scale of scene 0.950000"}},
        {1280.0f, "64", {"ad size form java 64.000000", "device scene height 1280", "scale of scene 0.950000"}},
    };
    listen("bannerSel", "returnFromBanner", receiver("banner"));
    for (const Case& c : cases) {
        // The width is two thirds of the height, so every case keeps the proportions of a 640 by
        // 960 screen and only the pixel density changes.
        setCurrentView(std::make_unique<View>("thisGame", c.framePixelsHigh * 2.0f / 3.0f, c.framePixelsHigh));
        settings::scaleY.set(false);
        settings::adData.set(0);
        clearSent();
        // Marked after the resets above, because those write to the store too and would otherwise
        // be counted among the handler's effects.
        size_t from = trace.lines().size();

        fromHost("returnFromBanner", std::string(R"({"bundleid":")") + c.height + "\"}");

        EXPECT_EQ(settings::adData.get(), std::atoi(c.height));
        EXPECT_TRUE(settings::scaleY.get());
        // The order is part of the check: both values are stored before anything is logged, and
        // hideAd goes out after the scale has been logged and before the last log line.
        std::vector<std::string> want{"store adData", "store scaleY"};
        for (const std::string& line : c.logged) want.push_back("log " + line);
        want.push_back("to-host hideAd null");
        want.push_back("log breaked here");
        EXPECT_EQ(effectsSince(from), want);
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0].name, "hideAd");
        EXPECT_EQ(sent()[0].params, "null");
    }
    // A selector would run on a later frame, so silence proves something only after a few have
    // passed. The entry is registered, yet the banner reply is consumed before it could be called.
    frames(3);
    EXPECT_TRUE(journal().empty());
}

// The rejected values cover text without digits, an empty string, digits after letters, numbers
// too large or too small for an integer, and JSON values that are not strings.
TEST_F(MessageBridge, ABundleIdThatIsNotAHeightIsIgnoredWithALogLine) {
    listen("bannerSel", "returnFromBanner", receiver("banner"));
    // Only a whole decimal number that fits an integer is a height.
    const char* bundles[] = {R"("loadADMob")", R"("")",         R"("abc96")", R"("99999999999")",
                             R"("-99999999999")", R"(null)", R"({"h":"96"})"};
    for (const char* bundle : bundles) {
        size_t from = trace.lines().size();
        fromHost("returnFromBanner", std::string(R"({"bundleid":)") + bundle + "}");
        std::vector<std::string> effects = effectsSince(from);
        // Exactly one effect, the log line, also rules out a store write or a message to Java.
        ASSERT_EQ(effects.size(), 1u) << bundle << ": " << ::testing::PrintToString(effects);
        EXPECT_EQ(effects[0].substr(0, 4), "log ") << bundle;
        EXPECT_NE(effects[0].find("not a banner height"), std::string::npos) << effects[0];
    }
    frames(3);
    // Presence is tested rather than value, since reading a stored 0 or false would not tell a
    // rejected height from one that was written.
    EXPECT_FALSE(Store::instance().has("adData"));
    EXPECT_FALSE(Store::instance().has("scaleY"));
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(journal().empty());
}

// A height is taken when it is above zero and strictly below half the frame height. On 960 pixels
// the limit is 480, so 479 passes and 480 does not. With a frame height of 0 no positive number
// can be below half, so even 48 is refused.
TEST_F(MessageBridge, OnlyHeightsUnderHalfTheSceneAreTaken) {
    struct Case {
        const char* bundle;  // the JSON value of "bundleid"
        float framePixelsHigh;
        bool taken;
    } cases[] = {
        {R"("48")", 960.0f, true},
        {R"("479")", 960.0f, true},    // just under half
        {R"("480")", 960.0f, false},   // half the scene
        {R"("900")", 960.0f, false},   // would draw the level in a 60-pixel strip
        {R"("0")", 960.0f, false},
        {R"("-50")", 960.0f, false},
        {R"("12px")", 960.0f, false},
        {R"(" 12")", 960.0f, false},
        {R"(48)", 960.0f, false},      // an integer: the host sends heights as strings
        {R"("48")", 0.0f, false},      // a scene without a height
    };
    listen("bannerSel", "returnFromBanner", receiver("banner"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " on " + std::to_string(c.framePixelsHigh));
        setCurrentView(std::make_unique<View>("thisGame", 640.0f, c.framePixelsHigh));
        // A height taken in an earlier case would still be in the store, and the checks below look
        // for the keys' presence, so both are removed first.
        Store::instance().remove("adData");
        Store::instance().remove("scaleY");
        clearSent();
        size_t from = trace.lines().size();
        fromHost("returnFromBanner", std::string(R"({"bundleid":)") + c.bundle + "}");
        EXPECT_EQ(Store::instance().has("adData"), c.taken);
        EXPECT_EQ(Store::instance().has("scaleY"), c.taken);
        EXPECT_EQ(sent().size(), c.taken ? 1u : 0u);
        // Refused heights are checked here for leaving a log line and nothing else. An accepted
        // one has several effects, whose sequence the test of stored heights above spells out.
        if (!c.taken) {
            std::vector<std::string> effects = effectsSince(from);
            ASSERT_EQ(effects.size(), 1u) << ::testing::PrintToString(effects);
            EXPECT_EQ(effects[0].substr(0, 4), "log ");
        }
    }
    frames(3);
    EXPECT_TRUE(journal().empty());
}

// The method name decides whether "bundleid" is read as a height. The value 50 is a well-formed
// height, so a handler that looked at the parameter alone would store it and answer with hideAd.
TEST_F(MessageBridge, OnlyTheBannersReplyCarriesAHeight) {
    // Any other registered message keeps its "bundleid" as a parameter like any other.
    for (const char* name : {"onCloseReturn", "returnFromAD", "somethingElse"}) {
        SCOPED_TRACE(name);
        journal().clear();
        // Receivers from earlier rounds stay on the stage, so their entries do not vanish by
        // themselves and have to be cleared.
        NDKHelper::ClearSelectors();
        listen("AdSelectors", name, receiver(name));
        Store::instance().remove("adData");
        Store::instance().remove("scaleY");
        clearSent();
        fromHost(name, R"({"bundleid":"50"})");
        frames(1);
        EXPECT_FALSE(Store::instance().has("adData"));
        EXPECT_FALSE(Store::instance().has("scaleY"));
        EXPECT_TRUE(sent().empty());
        // Asserted rather than expected, because the next line indexes the first journal entry and
        // would read past the end if no call had arrived.
        ASSERT_EQ(whoHeard(), std::vector<std::string>{name});
        auto* params = dynamic_cast<Dictionary*>(journal()[0].params.get());
        ASSERT_NE(params, nullptr);
        auto* bundle = dynamic_cast<String*>(params->get("bundleid"));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->value(), "50");
    }
}

// --- messages to Java -----------------------------------------------------------------

TEST_F(MessageBridge, AnEmptyMethodNameSendsNothing) {
    Dictionary* params = Dictionary::create();
    params->set("bundleid", String::create("loadADMob"));
    // The trace is compared by count, so to-host events already recorded before the two calls do
    // not disturb the check.
    size_t traced = trace.of("to-host").size();
    SendMessageWithParams("", params);
    SendMessageWithParams("", nullptr);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(trace.of("to-host").size(), traced);
}

TEST_F(MessageBridge, MessagesToJavaAreCompactAsciiTextWithParametersOnlyWhenGiven) {
    std::vector<std::string> texts;
    // Replaces the transport so that the exact text handed to Java is captured, rather than the
    // name and parameters already split apart.
    HostBridge::instance().setTransport([&texts](const std::string& m) { texts.push_back(m); });

    Dictionary* params = Dictionary::create();
    params->set("text", String::create("caf\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x98\x80"));
    Array* list = Array::create();
    list->add(String::create("a\"b"));
    params->set("list", list);
    SendMessageWithParams("say", params);
    // Without parameters the key is missing from the text altogether; it is not sent as null.
    SendMessageWithParams("hideAd", nullptr);

    std::vector<std::string> want{
        R"({"calling_method_name":"say","calling_method_params":)"
        R"({"text":"caf\u00E9 \u2603 \uD83D\uDE00","list":["a\"b"]}})",
        R"({"calling_method_name":"hideAd"})",
    };
    EXPECT_EQ(texts, want);
}

// The two cases end differently. A node inside a dictionary loses just its own key, so an empty
// object is still sent, while a node given as the parameters themselves counts as no parameters
// and shows up as null.
TEST_F(MessageBridge, AParameterThatIsNoValueObjectIsLeftOut) {
    Dictionary* params = Dictionary::create();
    params->set("node", make<Node>());
    SendMessageWithParams("showAd", params);
    SendMessageWithParams("hideAd", make<Node>());
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0].params, "{}");
    EXPECT_EQ(sent()[1].params, "null");
}

// --- conversions ------------------------------------------------------------------------

TEST_F(MessageBridge, JsonScalarsBecomeStrings) {
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {"3", "3"},           {"-42", "-42"},         {"0", "0"},
        {"9007199254740993", "9007199254740993"},     {"true", "1"},
        {"false", "0"},       {"1.5", "1.5"},         {"2.0", "2"},
        {"3.14159265", "3.14159"},                    {"1e20", "1e+20"},
        {"0.0001", "0.0001"}, {"\"96\"", "96"},       {"\"\"", ""},
    };
    // Integers must not pass through a double: 9007199254740993 is 2^53 + 1, which a double cannot
    // hold. Reals are cut to six significant digits, so 3.14159265 becomes 3.14159, 2.0 loses its
    // fraction and 1e20 reads 1e+20.
    for (const Case& c : cases) {
        json_t* json = parse(c.json);
        ASSERT_NE(json, nullptr) << c.json;
        auto* str = dynamic_cast<String*>(NDKHelper::GetObjectFromJson(json));
        // Released before the result is examined, so the converted string has to own its text and
        // not point into the JSON tree.
        json_decref(json);
        ASSERT_NE(str, nullptr) << c.json;
        EXPECT_EQ(str->value(), c.text) << c.json;
    }
    json_t* null = json_null();
    // JSON null and a null pointer both convert to no object, which is why a null member
    // disappears from its dictionary.
    EXPECT_EQ(NDKHelper::GetObjectFromJson(null), nullptr);
    EXPECT_EQ(NDKHelper::GetObjectFromJson(nullptr), nullptr);
    json_decref(null);
}

TEST_F(MessageBridge, NestedJsonBecomesNestedDictionariesAndArrays) {
    json_t* json = parse(R"({"outer":{"list":[1,"two",{"flag":false},[]],"gone":null},"name":"Ann"})");
    auto* top = dynamic_cast<Dictionary*>(NDKHelper::GetObjectFromJson(json));
    json_decref(json);
    ASSERT_NE(top, nullptr);
    // The two members are outer and name; the null named gone sits one level down and is missing
    // from the count there.
    EXPECT_EQ(top->size(), 2u);
    EXPECT_EQ(top->getString("name"), "Ann");
    auto* outer = dynamic_cast<Dictionary*>(top->get("outer"));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->size(), 1u) << "a null member makes nothing";
    auto* list = dynamic_cast<Array*>(outer->get("list"));
    ASSERT_NE(list, nullptr);
    // Array elements keep their positions and types of nesting, and an empty array counts as an
    // element, unlike a null member of an object.
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(dynamic_cast<String*>(list->at(0))->value(), "1");
    EXPECT_EQ(dynamic_cast<String*>(list->at(1))->value(), "two");
    auto* inner = dynamic_cast<Dictionary*>(list->at(2));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getString("flag"), "0");
    auto* empty = dynamic_cast<Array*>(list->at(3));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), 0u);
}

TEST_F(MessageBridge, NestedValueObjectsBecomeJsonAndComeBackUnchanged) {
    Dictionary* deep = Dictionary::create();
    deep->set("x", String::create("1"));
    Dictionary* inner = Dictionary::create();
    inner->set("deep", deep);
    Array* tags = Array::create();
    tags->add(String::create("a"));
    tags->add(make<Node>());  // not a value: left out
    // The same dictionary is also a member of inner. Sharing is not a cycle, so it has to be
    // written out in full in both places.
    tags->add(deep);
    Dictionary* top = Dictionary::create();
    top->set("name", String::create("Ann"));
    top->set("tags", tags);
    top->set("inner", inner);
    top->set("empty", Array::create());

    json_t* json = NDKHelper::GetJsonFromObject(top);
    std::string text = dump(json);
    EXPECT_EQ(text, R"({"name":"Ann","tags":["a",{"x":"1"}],"inner":{"deep":{"x":"1"}},"empty":[]})");

    // The round trip is compared as text, which checks nesting, key order and the empty array at
    // once. The node left out the first time is not in the JSON, so it cannot make a difference
    // here.
    json_t* again = NDKHelper::GetJsonFromObject(NDKHelper::GetObjectFromJson(json));
    EXPECT_EQ(dump(again), text);
    json_decref(again);
    json_decref(json);

    // Something that cannot be converted gives a null pointer, not a JSON null, so callers can
    // tell that there is nothing to add.
    EXPECT_EQ(NDKHelper::GetJsonFromObject(nullptr), nullptr);
    EXPECT_EQ(NDKHelper::GetJsonFromObject(make<Node>()), nullptr);
}
