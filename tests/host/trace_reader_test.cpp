// The shared trace reader on a trace of the runner's shape.

#include "host/trace_reader.h"

#include <gtest/gtest.h>

TEST(TraceReader, FindsScenesSoundsAndSkipsLinesThatAreNoObject) {
    TraceReader trace(R"({"t":1.000,"ev":"scene","name":"GamePlaySceneWakeUp","phase":"ready"}
{"t":1.000,"ev":"sound","file":"play_0.mp3","kind":"effect","loop":false}
not json
{"t":4.500,"ev":"sound","file":"pick.mp3","kind":"effect","loop":false}
{"t":9.000,"ev":"sound","file":"pick.mp3","kind":"effect","loop":false}
)");
    // The newline before the closing delimiter adds no event and no bad line.
    EXPECT_EQ(trace.events().size(), 4u);
    EXPECT_EQ(trace.badLines(), 1);
    EXPECT_EQ(trace.sceneAt("GamePlaySceneWakeUp"), 1.0);
    EXPECT_FALSE(trace.sceneAt("GamePlaySceneCleaning").has_value());
    // Starting at 5.0 passes over the pick at 4.5.
    EXPECT_EQ(trace.soundAt("pick.mp3", 5.0), 9.0);
    EXPECT_EQ(trace.find("sound", "file", "pick.mp3").size(), 2u);
    // Both ends count: two events at 1.0 and one at 4.5.
    EXPECT_EQ(trace.between(1.0, 4.5).size(), 3u);
    // With no key given, the earliest sound matches, here play_0.mp3.
    EXPECT_EQ(trace.first("sound")->get("kind"), "effect");
}
