/*
 * Checks two text parsers: parseScript, which turns a script into a list of commands or a
 * ScriptError with a line and a message, and host::parseOptions, which turns an argument list into
 * options or an error string. Good input is checked field by field. Bad input comes in tables
 * whose rows pair it with a fragment of the expected message, so the full wording may change while
 * the fragment stays. No state is shared between the tests, and they can run in any order.
 */
#include <gtest/gtest.h>

#include "host/common/options.h"
#include "host/runner/script.h"

using namespace loom;
using namespace loom::runner;

namespace {

// A failed parse is reported by a non-fatal expectation and yields an empty Script, so a caller
// must assert the number of commands before it indexes them.
Script parseOk(const std::string& text) {
    ScriptError err;
    auto s = parseScript(text, "t.script", &err);
    EXPECT_TRUE(s.has_value()) << err.text();
    return s.value_or(Script{});
}

}  // namespace

TEST(RunnerScript, EveryCommandParsesWithItsArguments) {
    Script s = parseOk(
        "# a comment\n"
        "\n"
        "wait 1.5\n"
        "until GamePlaySceneWakeUp ready within 20\n"
        "until Splash\n"
        "down 10 20   # trailing comment\n"
        "move @bg/clock\n"
        "up @grid/#3\n"
        "cancel 1 2\n"
        "tap @btns/btn_0\n"
        "drag 0 0 100 100 4\n"
        "drag @a @b\n"
        "wiggle 320 480 6\n"
        "back\n"
        "host returnFromBanner {\"bundleid\":\"96\", \"x\":\"#1\"}\n"
        "capture shot.png\n"
        "log hello # world\n");
    // Seventeen lines give fifteen commands: the comment line and the blank line make none. The
    // assertion stops the test on a wrong count, before the indexes below could run past the end.
    ASSERT_EQ(s.commands.size(), 15u);
    const auto& c = s.commands;
    EXPECT_EQ(c[0].op, Op::Wait);
    EXPECT_DOUBLE_EQ(c[0].seconds, 1.5);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[1].scene, "GamePlaySceneWakeUp");
    EXPECT_TRUE(c[1].ready);
    EXPECT_DOUBLE_EQ(c[1].seconds, 20.0);
    EXPECT_FALSE(c[2].ready);
    // An until without a within clause gets 60 seconds.
    EXPECT_DOUBLE_EQ(c[2].seconds, 60.0);
    EXPECT_EQ(c[3].p1.at, Vec2(10, 20));
    EXPECT_TRUE(c[4].p1.isPath);
    EXPECT_EQ(c[4].p1.path, "bg/clock");
    // This # follows a slash, not a space, so it belongs to the path, while the one after "down 10
    // 20" began a comment and was dropped.
    EXPECT_EQ(c[5].p1.path, "grid/#3");
    EXPECT_EQ(c[6].op, Op::Cancel);
    EXPECT_EQ(c[7].op, Op::Tap);
    EXPECT_EQ(c[8].count, 4);
    EXPECT_EQ(c[8].p2.at, Vec2(100, 100));
    // The drag between two paths gives no move count and gets 10; the drag before it asked for 4.
    EXPECT_EQ(c[9].count, 10);
    EXPECT_EQ(c[10].count, 6);
    EXPECT_EQ(c[11].op, Op::Back);
    EXPECT_EQ(c[12].name, "returnFromBanner");
    // The JSON is kept character for character, with its inner space and its #.
    EXPECT_EQ(c[12].json, "{\"bundleid\":\"96\", \"x\":\"#1\"}");
    EXPECT_EQ(c[13].name, "shot.png");
    // Unlike the other commands here, log keeps a # that follows a space: its text runs to the end
    // of the line.
    EXPECT_EQ(c[14].name, "hello # world");
}

TEST(RunnerScript, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"wait\n", 1, "wait takes"},
        {"wait -1\n", 1, "wait takes"},
        {"wait 1\nwait abc\n", 2, "wait takes"},
        {"\n\njump 1 2\n", 3, "unknown command 'jump'"},
        {"down 10\n", 1, "a point is"},
        {"tap @\n", 1, "empty node path"},
        {"drag 1 2 3 4 many\n", 1, "move count"},
        {"wiggle 1 2\n", 1, "wiggle takes"},
        {"until\n", 1, "needs a scene"},
        {"until X within\n", 1, "within takes"},
        {"until X soon\n", 1, "unexpected 'soon'"},
        {"back now\n", 1, "unexpected 'now'"},
        {"host\n", 1, "method name"},
        {"capture ../x.png\n", 1, "inside the capture directory"},
        {"capture /tmp/x.png\n", 1, "inside the capture directory"},
        {"down 1 2 3\n", 1, "unexpected '3'"},
        // Numbers out of range: the frame count of a huge wait would overflow, and an
        // until that can never end would run for ever.
        {"wait 1e9\n", 1, "wait takes"},
        {"wait 86400.5\n", 1, "wait takes"},
        {"wait nan\n", 1, "wait takes"},
        {"wait inf\n", 1, "wait takes"},
        {"wait -0.1\n", 1, "wait takes"},
        {"wait 1e400\n", 1, "wait takes"},
        {"until Splash within 1e300\n", 1, "within takes"},
        {"until Splash within -1\n", 1, "within takes"},
        {"until Splash ready within nan\n", 1, "within takes"},
        {"tap nan 3\n", 1, "a point is"},
        {"tap 1 -inf\n", 1, "a point is"},
        {"tap 1e7 3\n", 1, "coordinates lie within"},
        {"drag 0 0 1 1 -3\n", 1, "move count"},
        {"wiggle 1 2 1e12\n", 1, "wiggle takes"},
    };
    // Expectations rather than assertions let the remaining rows run after one fails, and the
    // streamed text tells which row it was.
    for (const Case& c : cases) {
        ScriptError err;
        auto s = parseScript(c.text, "bad.script", &err);
        EXPECT_FALSE(s.has_value()) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        // The location prefix is looked for in text(), such as "bad.script:2: " for the row whose
        // second line is "wait abc"; the wording is looked for in message.
        EXPECT_NE(err.text().find("bad.script:" + std::to_string(c.line) + ": "), std::string::npos) << err.text();
        EXPECT_NE(err.message.find(c.says), std::string::npos) << c.text << " gave " << err.message;
    }
}

// The limits are inclusive: 86400 and 0 pass here, while 86400.5 and -0.1 are refused above.
// Coordinates may be negative and reach 100000.
TEST(RunnerScript, RangesAcceptTheirBounds) {
    Script s = parseOk("wait 86400\nwait 0\nuntil Splash within 86400\ntap -5 100000\n");
    ASSERT_EQ(s.commands.size(), 4u);
    EXPECT_DOUBLE_EQ(s.commands[0].seconds, 86400.0);
    EXPECT_DOUBLE_EQ(s.commands[2].seconds, 86400.0);
}

TEST(RunnerScript, UntilNamesAKnownSceneClassWhenAskedTo) {
    auto known = [](const std::string& name) { return name == "Splash" || name == "MainMenu"; };
    ScriptError err;
    // The unary plus turns the lambda, which captures nothing, into a plain function pointer.
    EXPECT_TRUE(parseScript("until Splash\nuntil MainMenu ready\n", "s", &err, +known).has_value()) << err.text();
    auto bad = parseScript("wait 1\nuntil NoSuchScene within 1e3\n", "s.script", &err, +known);
    EXPECT_FALSE(bad.has_value());
    EXPECT_EQ(err.text(), "s.script:2: until: no scene class named 'NoSuchScene'");
    // Without a check (the engine demo's scenes), any name goes.
    EXPECT_TRUE(parseScript("until NoSuchScene\n", "s", &err).has_value());
}

TEST(RunnerOptions, BadArgumentsAreRefusedWithAReason) {
    // The --net-timeout rows surround its range: zero, negatives, NaN and 4000 are refused, while
    // 1.5 is accepted at the end of the test.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--seed"}, "--seed"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "12x"}, "--seed"},
        {{"--host-delay", "soon"}, "--host-delay"},
        {{"--frobnicate"}, "unknown argument '--frobnicate'"},
        {{"--autoplay", "--script", "a"}, "cannot be used together"},
        {{"--headless", "--record", "x"}, "--record"},
        {{"--autoplay", "--record", "x"}, "--record"},
        {{"--script", "a", "--record", "x"}, "--record"},
        {{"--trace"}, "--trace"},
        {{"--net-timeout"}, "--net-timeout"},
        {{"--net-timeout", "0"}, "--net-timeout"},
        {{"--net-timeout", "-1"}, "--net-timeout"},
        {{"--net-timeout", "nan"}, "--net-timeout"},
        {{"--net-timeout", "4000"}, "--net-timeout"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(host::parseOptions(c.args, &error).has_value());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    auto o = host::parseOptions({"--headless", "--seed", "7", "--host-delay", "0.5", "--check-assets"}, &error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->seed, 7u);
    EXPECT_DOUBLE_EQ(o->hostDelay, 0.5);
    // No --autoplay was passed: the other arguments turn it on.
    EXPECT_TRUE(o->autoplay);
    EXPECT_DOUBLE_EQ(o->netTimeout, 0.0);  // the engine's own
    o = host::parseOptions({"--headless", "--net-timeout", "1.5"}, &error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_DOUBLE_EQ(o->netTimeout, 1.5);
}
