// The settings file on a player's phone outlives every version of the game: each key's
// name, type and default are a contract with the stores already out there. The table
// below spells them out literally (never through the key objects), and a store file
// written by the game itself is read back with SQLite alone.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/Settings.h"
#include "engine/store/store.h"
#include "host/run_game.h"

using namespace loom::testing;

namespace {

using Default = std::variant<bool, int, std::string>;

struct StoredKey {
    const char* name;
    const char* type;  // as the settings table's "type" column spells it
    Default fallback;
};

// Every persistent key, misspellings included: they are what old stores hold.
const std::vector<StoredKey> kStoredKeys{
    {"cLevel", "integer", 0},
    {"touchState", "bool", true},
    {"soundState", "bool", false},
    {"effectState", "bool", false},
    {"isAdLoaded", "bool", false},
    {"firstStart", "bool", false},
    {"firstLoad", "bool", false},
    {"isOnMain", "bool", false},
    {"isAdShowing", "bool", false},
    {"bannerAllowed", "bool", false},
    {"scaleY", "bool", false},
    {"adData", "integer", 0},
    {"isOnLoading", "bool", false},
    {"useCase", "integer", 2},
    {"load", "integer", 5},
    {"show", "integer", 1},
    {"laodingImages", "bool", false},
    {"downloadAdImageComplete", "bool", false},
    {"downloadExitImageComplete", "bool", false},
    {"downloadThumbImageComplete", "bool", false},
    {"rulesMetaResponce", "string", std::string("NULL")},
    {"rulesExitMetaResponce", "string", std::string("NULL")},
    {"exitImagePath", "string", std::string("NULL")},
    {"adImagePath", "string", std::string("NULL")},
    {"newImagePath", "string", std::string("NULL")},
};

// What the game's key objects say, by name.
std::map<std::string, StoredKey> gameKeys() {
    std::map<std::string, StoredKey> out;
    auto add = [&](const char* name, const char* type, Default fallback) { out[name] = {name, type, fallback}; };
    auto addBool = [&](const settings::Key<bool>& k) { add(k.name, "bool", k.fallback); };
    auto addInt = [&](const settings::Key<int>& k) { add(k.name, "integer", k.fallback); };
    auto addString = [&](const settings::Key<std::string>& k) { add(k.name, "string", std::string(k.fallback)); };
    addInt(settings::cLevel);
    addBool(settings::touchState);
    addBool(settings::soundState);
    addBool(settings::effectState);
    addBool(settings::isAdLoaded);
    addBool(settings::firstStart);
    addBool(settings::firstLoad);
    addBool(settings::isOnMain);
    addBool(settings::isAdShowing);
    addBool(settings::bannerAllowed);
    addBool(settings::scaleY);
    addInt(settings::adData);
    addBool(settings::isOnLoading);
    addInt(settings::useCase);
    addInt(settings::load);
    addInt(settings::show);
    addBool(settings::laodingImages);
    addBool(settings::downloadAdImageComplete);
    addBool(settings::downloadExitImageComplete);
    addBool(settings::downloadThumbImageComplete);
    addString(settings::rulesMetaResponce);
    addString(settings::rulesExitMetaResponce);
    addString(settings::exitImagePath);
    addString(settings::adImagePath);
    addString(settings::newImagePath);
    return out;
}

struct Row {
    std::string type;
    std::string value;  // SQLite's text form of the stored value
};

// The settings table of a store file, read with SQLite alone.
std::map<std::string, Row> readStoreFile(const std::string& path) {
    std::map<std::string, Row> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(st, col);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        rows[text(0)] = {text(1), text(2)};
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

TEST(StoredKeys, TheGameNamesEveryKeyAsOldStoresHoldIt) {
    std::map<std::string, StoredKey> game = gameKeys();
    ASSERT_EQ(game.size(), kStoredKeys.size()) << "a key was added or dropped without the table";
    for (const StoredKey& key : kStoredKeys) {
        SCOPED_TRACE(key.name);
        auto it = game.find(key.name);
        ASSERT_NE(it, game.end()) << "no key object is named so";
        EXPECT_STREQ(it->second.type, key.type);
        EXPECT_EQ(it->second.fallback, key.fallback);
    }
}

TEST(StoredKeys, AStoreWrittenByTheGameHoldsOnlyTheseKeysWithTheirTypes) {
    std::string dir = scratchDir("stored-keys");
    // The whole built-in autoplay: launch, the ten levels, the photo and the main menu
    // again, so the level index is written as well as the launch values.
    GameRun run = runGame({"--headless", "--autoplay", "--data-dir", dir + "/data", "--trace", dir + "/trace.jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;

    std::map<std::string, Row> rows = readStoreFile(dir + "/data/" + loom::Store::kFileName);
    std::map<std::string, const StoredKey*> known;
    for (const StoredKey& key : kStoredKeys) known[key.name] = &key;
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        auto it = known.find(name);
        ASSERT_NE(it, known.end()) << "the game stored a key no table names";
        EXPECT_EQ(row.type, it->second->type);
    }
    // The launch writes these; a finished level writes the map's index.
    for (const char* name : {"cLevel", "soundState", "touchState", "useCase", "load", "show", "scaleY", "adData"}) {
        EXPECT_EQ(rows.count(name), 1u) << name << " was not stored";
    }
    EXPECT_EQ(rows["useCase"].value, "2");
    EXPECT_EQ(rows["soundState"].value, "1");
    EXPECT_EQ(rows["cLevel"].value, "0") << "the main menu the game ends on points the map at level 1";
    std::filesystem::remove_all(dir);
}

// A store as an earlier version left it on a phone, written with SQLite alone: the game
// reads its values through the key objects.
TEST(StoredKeys, TheGameReadsAStoreLeftByAnEarlierVersion) {
    std::string dir = scratchDir("stored-keys-old");
    std::string path = dir + "/" + loom::Store::kFileName;
    {
        loom::Store& store = loom::Store::instance();
        ASSERT_TRUE(store.open(path));  // the game's own schema
        store.close();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const char* sql =
        "INSERT OR REPLACE INTO settings (key, type, value) VALUES"
        " ('cLevel', 'integer', 6), ('soundState', 'bool', 1), ('useCase', 'integer', 3),"
        " ('rulesMetaResponce', 'string', '{\"useCase\":3}');";
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_close(db);

    loom::Store& store = loom::Store::instance();
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(settings::cLevel.get(), 6);
    EXPECT_TRUE(settings::soundState.get());
    EXPECT_EQ(settings::useCase.get(), 3);
    EXPECT_EQ(settings::rulesMetaResponce.get(), "{\"useCase\":3}");
    store.close();
    std::filesystem::remove_all(dir);
}

}  // namespace
