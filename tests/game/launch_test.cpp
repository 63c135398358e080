// Launch: the application object and the settings reset.

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/Settings.h"
#include "engine/actions/action.h"
#include "engine/files/file_system.h"
#include "game/support/game_fixture.h"

using namespace loom;

class Launch : public loom::testing::GameTest {};

TEST_F(Launch, OverAMutedGateClosedStoreStartsWithMusicOnAndTheGateOpen) {
    settings::soundState.set(false);
    settings::touchState.set(false);
    settings::bannerAllowed.set(true);
    settings::isOnLoading.set(true);  // the last run was killed under a loading overlay
    trace.lines();  // the writes above are not part of the launch
    // Writes already in the trace are counted first, so the loop below starts at the first one the
    // launch makes.
    size_t before = trace.of("store").size();

    AppDelegate app;
    ASSERT_TRUE(app.launch());

    EXPECT_TRUE(settings::soundState.get());
    EXPECT_TRUE(settings::touchState.get());
    EXPECT_FALSE(settings::bannerAllowed.get());
    EXPECT_FALSE(settings::isAdLoaded.get());

    std::vector<std::string> keys;
    auto writes = trace.of("store");
    for (size_t i = before; i < writes.size(); ++i) {
        // The 7 is the length of the quoted key label with its colon and opening quote, so the
        // text from there to the next quote is the key.
        auto at = writes[i].find("\"key\":\"") + 7;
        keys.push_back(writes[i].substr(at, writes[i].find('"', at) - at));
    }
    std::vector<std::string> expected{"scaleY", "adData", "soundState", "effectState", "firstStart", "touchState",
                                      "bannerAllowed", "useCase", "load", "show"};
    // Every screen's base opens the gate as it is built; the launch values follow.
    ASSERT_GE(keys.size(), expected.size() + 2);
    EXPECT_EQ(keys[keys.size() - 2], "isAdLoaded");
    EXPECT_EQ(keys.back(), "isOnLoading");
    EXPECT_FALSE(settings::isOnLoading.get());
    // Counts back from the end, since a varying number of writes may come first. With 14 writes
    // the last two are the launch values and indexes 2 to 11 are the ten checked here. The size
    // check above keeps the iterator from passing the beginning.
    std::vector<std::string> policy(keys.end() - 2 - static_cast<long>(expected.size()), keys.end() - 2);
    EXPECT_EQ(policy, expected);
}

TEST_F(Launch, SetsTheSearchPathsInOrderAndRunsTheSettingsReset) {
    // The file system is a shared instance, so paths left from before would spoil the exact
    // comparison.
    FileSystem::instance().clearSearchPaths();
    AppDelegate app;
    ASSERT_TRUE(app.launch());
    std::vector<std::string> want{"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"};
    EXPECT_EQ(FileSystem::instance().searchPaths(), want);
    EXPECT_EQ(Director::instance().frameInterval(), 1.0 / 30.0);
    ASSERT_NE(runningLayer(), nullptr);
    EXPECT_EQ(runningLayer()->typeName(), "Policy");
}

TEST_F(Launch, BackgroundFreezesEveryActionAndForegroundResumesIt) {
    AppDelegate app;
    ASSERT_TRUE(app.launch());
    Node* n = addNode({0, 0});
    n->run(new MoveBy(1.0, {30.0f, 0.0f}));
    advance(0.5);
    float halfway = n->position().x;
    app.enteredBackground();
    // Two seconds would be more than enough to end the one-second move, so an unchanged position
    // proves the freeze. The remaining half second then takes it to 30.
    advance(2.0);
    EXPECT_EQ(n->position().x, halfway);
    app.enteringForeground();
    advance(0.5);
    EXPECT_NEAR(n->position().x, 30.0f, 0.01f);
}
