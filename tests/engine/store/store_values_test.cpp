/*
 * Checks what Store gives back for what was put in: the same type and value, before and after
 * reopening, and the caller's default where a key is absent or a value cannot be converted. Tables
 * of cases drive the two larger tests through put() and read(), which pick the setter or getter
 * from the type held by a StoreValue. same() and show() compare and print the results. The last
 * tests cover removal, reopening on use and the shared instance.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/files/file_system.h"
#include "support/store_fixture.h"

using namespace loom;
using loom::testing::StoreTest;

namespace {

void put(Store& store, std::string_view key, const StoreValue& value) {
    switch (storeTypeOf(value)) {
        case StoreType::Bool: store.setBool(key, std::get<bool>(value)); break;
        case StoreType::Integer: store.setInt(key, std::get<int>(value)); break;
        case StoreType::Float: store.setFloat(key, std::get<float>(value)); break;
        case StoreType::String: store.setString(key, std::get<std::string>(value)); break;
    }
}

// Reads `key` with the getter of `type`, passing the default of `like`.
StoreValue read(Store& store, std::string_view key, const StoreValue& like) {
    switch (storeTypeOf(like)) {
        case StoreType::Bool: return store.getBool(key, std::get<bool>(like));
        case StoreType::Integer: return store.getInt(key, std::get<int>(like));
        case StoreType::Float: return store.getFloat(key, std::get<float>(like));
        case StoreType::String: return store.getString(key, std::get<std::string>(like));
    }
    return {};
}

// Floats compare by their bits, so NaN matches NaN and -0 is not 0.
bool same(const StoreValue& a, const StoreValue& b) {
    // The type must match before the value does, so an integer 1 is not the same as true.
    if (a.index() != b.index()) return false;
    if (storeTypeOf(a) != StoreType::Float) return a == b;
    float x = std::get<float>(a), y = std::get<float>(b);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Strings are cut to 40 characters, so a failure on the value of 100000 characters stays readable.
std::string show(const StoreValue& v) {
    switch (storeTypeOf(v)) {
        case StoreType::Bool: return std::get<bool>(v) ? "true" : "false";
        case StoreType::Integer: return std::to_string(std::get<int>(v));
        case StoreType::Float: return std::to_string(std::get<float>(v)) + "f";
        case StoreType::String: return "\"" + std::get<std::string>(v).substr(0, 40) + "\"";
    }
    return "?";
}

struct RoundTrip {
    std::string key;
    StoreValue value;
};

// Holds the edges of each type along with awkward keys, the empty one included. The string with a
// NUL inside is built with its length, 3, because a plain literal would end at the NUL.
const std::vector<RoundTrip>& roundTrips() {
    static const std::vector<RoundTrip> cases = {
        {"touchState", true},
        {"firstLoad", false},
        {"cLevel", 9},
        {"zero", 0},
        {"most", std::numeric_limits<int>::max()},
        {"least", std::numeric_limits<int>::min()},
        {"volume", 0.95f},
        {"negativeZero", -0.f},
        {"tiny", std::numeric_limits<float>::denorm_min()},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"notANumber", std::numeric_limits<float>::quiet_NaN()},
        {"rulesMetaResponce", std::string("NULL")},
        {"empty", std::string()},
        {"accents", std::string("Ünïcødé ✂ 裁缝")},
        {"withNul", std::string("a\0b", 3)},
        {"long", std::string(100000, 'x')},
        // Keys and values go in as parameters, never as SQL text.
        {"it's", std::string("'); DROP TABLE settings; --")},
        {"\"; DELETE FROM settings; --", std::string("?1 ?2 %s")},
        {"", std::string("the empty key")},
        {"clé", 3},
    };
    return cases;
}

}  // namespace

class StoreValues : public StoreTest {};

TEST_F(StoreValues, EachTypedValueReadsBackAsWrittenBeforeAndAfterReopening) {
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    // All values are written before the first is read, so a key that overwrote another would be
    // noticed.
    for (const RoundTrip& c : roundTrips()) put(store, c.key, c.value);
    // Pass 0 reads from the store that did the writing, pass 1 from one that has been closed and
    // opened again.
    for (int pass = 0; pass < 2; ++pass) {
        for (const RoundTrip& c : roundTrips()) {
            SCOPED_TRACE("key \"" + c.key + "\", pass " + std::to_string(pass));
            EXPECT_TRUE(store.has(c.key));
            StoreValue got = read(store, c.key, c.value);
            EXPECT_TRUE(same(got, c.value)) << show(got) << " != " << show(c.value);
        }
        store.close();
        ASSERT_TRUE(store.open(settingsPath()));
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(StoreValues, AnAbsentKeyReadsAsTheCallersDefault) {
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    store.setBool("present", true);
    EXPECT_FALSE(store.has("absent"));
    // Without a default from the caller, the getters fall back to false, 0, 0 and the empty
    // string.
    EXPECT_FALSE(store.getBool("absent"));
    EXPECT_TRUE(store.getBool("absent", true));
    EXPECT_EQ(store.getInt("absent"), 0);
    EXPECT_EQ(store.getInt("absent", 2), 2);
    EXPECT_EQ(store.getFloat("absent"), 0.f);
    EXPECT_EQ(store.getFloat("absent", 0.5f), 0.5f);
    EXPECT_EQ(store.getString("absent"), "");
    EXPECT_EQ(store.getString("absent", "NULL"), "NULL");
    // Key lookups are exact: no case folding, no prefix match.
    EXPECT_FALSE(store.has("Present"));
    EXPECT_FALSE(store.has("presen"));
}

struct CrossRead {
    StoreValue written;
    StoreType readAs;
    std::optional<StoreValue> expected;  // nothing: reads as whatever default is passed
};

TEST_F(StoreValues, AValueReadAsAnotherTypeConvertsOnlyWhereThatMakesSense) {
    using T = StoreType;
    using S = std::string;
    // Fractions are cut toward zero, so 2.75 reads as 2 and -2.75 as -2. Text converts only when
    // all of it is a number in range: "42abc", " 42" and "99999999999" give the default. 3e9 is
    // above the largest int, 2147483647, and gives the default too. No other type reads as a
    // string.
    const CrossRead cases[] = {
        {true, T::Integer, 1},          {false, T::Integer, 0},        {true, T::Float, 1.f},
        {false, T::Float, 0.f},         {true, T::String, {}},         {0, T::Bool, false},
        {7, T::Bool, true},             {-2, T::Bool, true},           {3, T::Float, 3.f},
        {-40, T::Float, -40.f},         {5, T::String, {}},            {2.75f, T::Integer, 2},
        {-2.75f, T::Integer, -2},       {0.f, T::Bool, false},         {0.5f, T::Bool, true},
        {3e9f, T::Integer, {}},         {std::nanf(""), T::Integer, {}}, {std::nanf(""), T::Bool, {}},
        {0.5f, T::String, {}},          {S("42"), T::Integer, 42},     {S("-7"), T::Integer, -7},
        {S("3.5"), T::Integer, 3},      {S("42abc"), T::Integer, {}},  {S(" 42"), T::Integer, {}},
        {S(""), T::Integer, {}},        {S("99999999999"), T::Integer, {}}, {S("0.25"), T::Float, 0.25f},
        {S("-3"), T::Float, -3.f},      {S("abc"), T::Float, {}},      {S("1e999"), T::Float, {}},
        {S("true"), T::Bool, true},     {S("false"), T::Bool, false},  {S("0"), T::Bool, false},
        {S("2"), T::Bool, true},        {S("yes"), T::Bool, {}},       {S("NULL"), T::Bool, {}},
    };
    // Indexed by the number of the StoreType, so the rows must follow the order of that enum. Two
    // different defaults per type tell a real conversion from a fallback: a fallback changes with
    // the default, a converted value does not.
    const StoreValue defaults[4][2] = {{false, true}, {-99, 123}, {-9.5f, 8.25f}, {S("d1"), S("d2")}};
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    for (const CrossRead& c : cases) {
        SCOPED_TRACE(show(c.written) + " read as " + storeTypeName(c.readAs));
        store.setInt("k", 0);  // a different type first: the newest write decides the type
        put(store, "k", c.written);
        for (const StoreValue& def : defaults[static_cast<int>(c.readAs)]) {
            StoreValue got = read(store, "k", def);
            const StoreValue& want = c.expected ? *c.expected : def;
            EXPECT_TRUE(same(got, want)) << show(got) << " != " << show(want);
        }
    }
}

TEST_F(StoreValues, ARemovedKeyIsGoneForGood) {
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    store.setInt("adData", 50);
    store.setBool("scaleY", true);
    store.remove("adData");
    // Removing a key that was never written must be harmless, and the other key has to outlive
    // both removals.
    store.remove("neverWritten");
    EXPECT_FALSE(store.has("adData"));
    // The default -1 would not appear if the old 50 could still be read.
    EXPECT_EQ(store.getInt("adData", -1), -1);
    store.close();
    ASSERT_TRUE(store.open(settingsPath()));
    EXPECT_FALSE(store.has("adData"));
    EXPECT_TRUE(store.getBool("scaleY"));
}

TEST_F(StoreValues, AClosedStoreReopensItsOwnFileOnNextUse) {
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    store.setString("exitImagePath", "/data/exitImage.png");
    store.close();
    EXPECT_FALSE(store.isOpen());
    // A read on the closed store is enough to open it again, from the path it was last opened
    // with.
    EXPECT_EQ(store.getString("exitImagePath"), "/data/exitImage.png");
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(store.path(), settingsPath());
}

TEST_F(StoreValues, TheGamesStoreOpensOnFirstUseInTheWritableDirectory) {
    std::string dir = scratch("data");
    // Both instances are shared by the whole process, so the child keeps their state away from the
    // other tests.
    int status = loom::testing::runInChild([&] {
        // Has to come before the first use of the store, which is when the path is taken from this
        // directory.
        FileSystem::instance().setWritableDir(dir);
        Store::instance().setInt("cLevel", 4);
        return Store::instance().path() == dir + "/settings.sqlite" && Store::instance().persistent() ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    Store store;
    // Reads the file through a separate Store in the parent, so the 4 must really have reached the
    // disk.
    ASSERT_TRUE(store.open(dir + "/settings.sqlite"));
    EXPECT_EQ(store.getInt("cLevel"), 4);
}
