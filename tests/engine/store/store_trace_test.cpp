/*
 * Checks the trace lines that writes to a Store leave behind: one JSON object per write, with the
 * time, key, type and value. The tests compare whole lines, so field order and number format count
 * too. Reads, removals and opening add no line, while writes kept only in memory do.
 */
#include <algorithm>

#include "support/store_fixture.h"

using namespace loom;
using loom::testing::StoreTest;

class StoreTrace : public StoreTest {
protected:
    // Keeps only the store's own lines, so other events in the trace do not upset a comparison.
    std::vector<std::string> storeEvents() const {
        std::vector<std::string> lines;
        std::copy_if(trace.begin(), trace.end(), std::back_inserter(lines),
                     [](const std::string& l) { return l.find("\"ev\":\"store\"") != std::string::npos; });
        return lines;
    }
};

TEST_F(StoreTrace, EachWriteTracesItsKeyTypeAndValueAsJson) {
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    store.setBool("touchState", true);
    // Moves the clock on: the lines before it carry 0.000 and those after it 0.100.
    frames(3);
    store.setInt("cLevel", -3);
    store.setFloat("volume", 0.95f);
    store.setString("rulesMetaResponce", "say \"hi\"\n");
    store.setBool("touchState", false);  // a rewrite of the same value is traced again
    store.setBool("touchState", false);
    const std::vector<std::string> expected = {
        R"({"t":0.000,"ev":"store","key":"touchState","type":"bool","value":true})",
        R"({"t":0.100,"ev":"store","key":"cLevel","type":"integer","value":-3})",
        R"({"t":0.100,"ev":"store","key":"volume","type":"float","value":0.95})",
        R"({"t":0.100,"ev":"store","key":"rulesMetaResponce","type":"string","value":"say \"hi\"\n"})",
        R"({"t":0.100,"ev":"store","key":"touchState","type":"bool","value":false})",
        R"({"t":0.100,"ev":"store","key":"touchState","type":"bool","value":false})",
    };
    // Compares the whole trace, so a line added by open() would fail here as well.
    EXPECT_EQ(trace, expected);
}

TEST_F(StoreTrace, ReadsRemovalsAndOpeningTraceNothing) {
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    store.setInt("load", 5);
    // Drops the line of the write above, which is only there to give the reads something to find.
    trace.clear();
    store.close();
    ASSERT_TRUE(store.open(settingsPath()));
    store.getInt("load");
    store.getBool("absent");
    store.getString("load", "x");
    store.has("load");
    store.remove("load");
    EXPECT_TRUE(trace.empty()) << trace.front();
}

TEST_F(StoreTrace, WritesKeptOnlyInMemoryAreTracedAsWell) {
    // A regular file stands where a folder is needed, so the open fails and the store works from
    // memory.
    loom::testing::writeFile(scratch("file"), "a file, not a folder");
    Store store;
    ASSERT_FALSE(store.open(scratch("file/settings.sqlite")));
    store.setBool("soundState", true);
    EXPECT_EQ(storeEvents(),
              std::vector<std::string>{R"({"t":0.000,"ev":"store","key":"soundState","type":"bool","value":true})"});
}
