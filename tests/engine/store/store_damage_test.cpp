/*
 * Feeds Store files it cannot use as they stand and checks which of three outcomes follows. A file
 * whose content is wrong is renamed to a numbered ".damaged-N" name and a fresh store takes its
 * place. A file that is merely held, unwritable or out of reach stays byte for byte as it was,
 * with settings kept in memory. The remaining cases cover leftovers that are not damage, rows
 * carried over from a damaged file, and repeated writes that leave the log alone. Cases that need
 * lower privileges or resource limits run in a child process, which reports back through its exit
 * status.
 */
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "support/store_fixture.h"

using namespace loom;
using loom::testing::readFile;
using loom::testing::runInChild;
using loom::testing::StoreTest;
using loom::testing::writeFile;

namespace fs = std::filesystem;

namespace {

// Exit status of a child that could not give up root. It differs from the 0 and 1 used for pass
// and fail, so the parent can skip instead of failing.
constexpr int kSkipped = 77;

// The generator is seeded by the caller, so one seed gives the same bytes on each run and a
// failing case can be repeated.
std::string randomBytes(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// Goes straight to SQLite, past Store, to make changes Store would not make itself. sqlite3_open
// creates a missing file, which the case with another program's database relies on.
void runSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A closed store of a few pages: enough rows that cutting or scribbling hits the table.
void writeGoodStore(const std::string& path) {
    Store store;
    ASSERT_TRUE(store.open(path));
    // 60 values of 200 characters are 12000 bytes, well past the first 4096. The letter follows
    // the number, so key1 holds 200 times 'b', which the carry-over test checks.
    for (int i = 0; i < 60; ++i) store.setString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
    // This 7 is the mark of the old content: later checks read 7 where the good store survived and
    // find no "cLevel" where a fresh one began.
    store.setInt("cLevel", 7);
}

// A good store whose last writer died without closing it: that write is only in the log.
void writeStoreLeftOpen(const std::string& path) {
    writeGoodStore(path);
    runInChild([&] {
        Store* store = new Store();  // never closed: the child ends as if killed
        store->open(path);
        store->setInt("cLevel", 8);
        return 0;
    });
    // Without the log on disk, the case built on this helper would only repeat the plain
    // overwriting case.
    ASSERT_TRUE(fs::exists(path + "-wal"));
}

// Keeps the first 4096 bytes, so the header still names a database, and replaces the rest with as
// many random bytes, leaving the size unchanged. The file must hold at least 4096 bytes, or the
// unsigned subtraction wraps round.
void scribbleAfterFirstPage(const std::string& path, unsigned seed) {
    std::string bytes = readFile(path);
    writeFile(path, bytes.substr(0, 4096) + randomBytes(bytes.size() - 4096, seed));
}

struct Damage {
    const char* kind;
    std::function<void(const std::string& path)> make;
    bool withLog = false;  // its write-ahead log lies beside it and must go with it
};

const std::vector<Damage>& damages() {
    static const std::vector<Damage> cases = {
        {"random bytes", [](const std::string& p) { writeFile(p, randomBytes(8192, 1)); }},
        {"a text file", [](const std::string& p) { writeFile(p, "soundState=true\ncLevel=3\n"); }},
        {"cut inside the header",
         [](const std::string& p) {
             writeGoodStore(p);
             // An SQLite header takes 100 bytes, so 60 leave it incomplete.
             fs::resize_file(p, 60);
         }},
        {"cut after the first page",
         [](const std::string& p) {
             writeGoodStore(p);
             // 4196 bytes keep the first page whole and 100 bytes of the second, so the file opens
             // with a valid header but ends in the middle of a page.
             fs::resize_file(p, 4096 + 100);
         }},
        {"pages overwritten with garbage",
         [](const std::string& p) {
             writeGoodStore(p);
             scribbleAfterFirstPage(p, 2);
         }},
        {"another program's database",
         [](const std::string& p) { runSql(p, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT)"); }},
        {"its table of another shape",
         [](const std::string& p) {
             writeGoodStore(p);
             // The result is still a well-formed database with a table of the expected name, so
             // only a look at the table's columns can tell that it does not fit.
             runSql(p, "DROP TABLE settings; CREATE TABLE settings(name TEXT)");
         }},
        {"scribbled over while its log was live",
         [](const std::string& p) {
             writeStoreLeftOpen(p);
             // The log has to exist before the scribbling: the case is about a log whose file
             // changed underneath it.
             scribbleAfterFirstPage(p, 4);
         },
         true},
    };
    return cases;
}

}  // namespace

class StoreDamage : public StoreTest {
protected:
    // The store at settingsPath() opens to a fresh, working, file-backed store.
    void expectFreshStore() {
        Store store;
        EXPECT_TRUE(store.open(settingsPath()));
        EXPECT_TRUE(store.persistent());
        EXPECT_FALSE(store.has("cLevel"));
        // Closing and reopening makes the 2 come from the file and not from memory. The value
        // stays behind afterwards, and the test on interrupted runs reads it again.
        store.setInt("cLevel", 2);
        store.close();
        ASSERT_TRUE(store.open(settingsPath()));
        EXPECT_EQ(store.getInt("cLevel"), 2);
    }
};

TEST_F(StoreDamage, ADamagedFileIsMovedAsideWithAnErrorAndAFreshStoreBegins) {
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.kind);
        // Each case needs an empty scratch directory, or the previous ".damaged-1" would push this
        // one to the next number. Tearing down first keeps the calls paired with the ones the test
        // framework makes around the whole test.
        TearDown();
        SetUp();
        d.make(settingsPath());
        // Read before open(), which moves the file away; compared later with the file found under
        // the new name.
        std::string damagedBytes = fs::is_regular_file(settingsPath()) ? readFile(settingsPath()) : "";
        logLines.clear();
        Store store;
        EXPECT_TRUE(store.open(settingsPath()));
        EXPECT_TRUE(store.persistent());
        EXPECT_FALSE(store.has("cLevel"));
        std::string aside = settingsPath() + ".damaged-1";
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_NE(errors()[0].find(aside), std::string::npos) << errors()[0];
        if (fs::is_regular_file(aside)) EXPECT_TRUE(readFile(aside) == damagedBytes) << "moved aside as found";
        else EXPECT_TRUE(fs::exists(aside + "/inside"));
        // Closed before the listing, so that the fresh store's own log is not among the files. The
        // list compared is exact: a stray file fails the case as much as a missing one.
        store.close();
        std::vector<std::string> files = {"settings.sqlite", "settings.sqlite.damaged-1"};
        if (d.withLog) files.push_back("settings.sqlite.damaged-1-wal");
        EXPECT_EQ(scratchFiles(), files);
        // A second opening must find an ordinary store, not report damage again.
        expectFreshStore();
    }
}

TEST_F(StoreDamage, AnEarlierDamagedFileIsNeverOverwritten) {
    writeFile(settingsPath() + ".damaged-1", "from an earlier run");
    // The first name is taken, so the round number is also the suffix expected: round 2 lands in
    // ".damaged-2" and round 3 in ".damaged-3". Each round overwrites the fresh store that the
    // round before left.
    for (int round = 2; round <= 3; ++round) {
        writeFile(settingsPath(), "damage number " + std::to_string(round));
        Store store;
        EXPECT_TRUE(store.open(settingsPath()));
    }
    EXPECT_EQ(readFile(settingsPath() + ".damaged-1"), "from an earlier run");
    EXPECT_EQ(readFile(settingsPath() + ".damaged-2"), "damage number 2");
    EXPECT_EQ(readFile(settingsPath() + ".damaged-3"), "damage number 3");
}

TEST_F(StoreDamage, LeftoversOfAnInterruptedRunAreNotDamage) {
    // Killed right after the file was created, and killed with half a log frame written.
    writeFile(settingsPath(), "");
    expectFreshStore();
    // Random bytes do not form a valid log header, so SQLite disregards this log and the 2 written
    // by expectFreshStore() must come from the file itself.
    writeFile(settingsPath() + "-wal", randomBytes(5000, 3));
    Store store;
    EXPECT_TRUE(store.open(settingsPath()));
    EXPECT_EQ(store.getInt("cLevel"), 2);
    EXPECT_TRUE(errors().empty());
}

TEST_F(StoreDamage, AStoreHeldByAnotherProcessIsLeftAloneAndSettingsStayInMemory) {
    // Two pipes fix the order: through `held` the child says that it has the store open, through
    // `release` the parent lets it close.
    int held[2], release[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::string path = settingsPath();
    // The fork comes before the parent opens a Store, because an SQLite connection must not be
    // carried across a fork.
    pid_t child = ::fork();
    if (child == 0) {
        Store other;
        other.open(path);
        other.setInt("cLevel", 3);
        char c = 1;
        (void)!::write(held[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        other.close();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    Store store;
    EXPECT_FALSE(store.open(path));
    EXPECT_FALSE(store.persistent());
    // 8 differs from the 3 the child wrote, so the last check can tell which of the two reached
    // the file.
    store.setInt("cLevel", 8);
    EXPECT_EQ(store.getInt("cLevel"), 8);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("in use"), std::string::npos) << errors()[0];
    (void)!::write(release[1], &c, 1);
    // The child must have ended before the files are listed, since only its close leaves the store
    // without a log.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{"settings.sqlite"});
    // The same Store object can try again after a failed open. It now reads 3: the 8 kept in
    // memory is dropped, not written over the other process's value.
    ASSERT_TRUE(store.open(path));
    EXPECT_EQ(store.getInt("cLevel"), 3);
    for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

// A healthy store that this run cannot open or write is never moved aside nor changed:
// the player's progress is still there for the next run. Only real damage is moved.
struct OpenFailure {
    const char* kind;
    // Runs before the file's bytes are recorded and before the child gives up root, so what it
    // does is part of the state to be preserved.
    std::function<void(const std::string& dir, const std::string& path)> before;  // in the test
    std::function<void()> inChild;  // limits of the child run
    bool changesFile;  // the real damage case: moved aside
    int readsLevel;    // "cLevel" as the game reads it (-1: absent)
    const char* says;  // in the one error line
};

TEST_F(StoreDamage, OnlyRealDamageMovesTheFileAsideAndAnyOtherFailureKeepsItAsItIs) {
    // Where the file can still be read, the level stays 7 even though writing fails. It is -1
    // where no descriptor is left to open the file with, and where the table's pages are garbage.
    const OpenFailure cases[] = {
        {"too many open files", nullptr,
         [] {
             rlimit none{3, 3};  // stdin, stdout, stderr: not one descriptor more
             ::setrlimit(RLIMIT_NOFILE, &none);
         },
         false, -1, "Too many open files"},
        {"a settings file the process may not write",
         [](const std::string&, const std::string& path) { ::chmod(path.c_str(), 0444); }, nullptr, false, 7,
         "Permission denied"},
        {"a read-only directory",
         [](const std::string& dir, const std::string&) { ::chmod(dir.c_str(), 0555); }, nullptr, false, 7,
         "cannot open"},
        {"a full disk", nullptr,
         [] {
             ::signal(SIGXFSZ, SIG_IGN);
             // Going over the file size limit raises SIGXFSZ, which would end the process. With
             // the signal ignored first, the write fails with an error that Store can report.
             rlimit small{0, 0};  // not one byte more in any file
             ::setrlimit(RLIMIT_FSIZE, &small);
         },
         false, 7, "cannot save"},
        {"a real damaged file",
         [](const std::string&, const std::string& path) {
             // The table's pages overwritten: the header still names a database.
             scribbleAfterFirstPage(path, 9);
         },
         nullptr, true, -1, "was damaged"},
    };
    for (const OpenFailure& c : cases) {
        SCOPED_TRACE(c.kind);
        TearDown();
        SetUp();
        ::chmod(scratch("").c_str(), 0777);
        std::string dir = scratch("data");
        fs::create_directory(dir);
        ::chmod(dir.c_str(), 0777);
        std::string path = dir + "/settings.sqlite";
        writeGoodStore(path);
        ::chmod(path.c_str(), 0666);  // the child gives up root: the file is still its own to write
        if (c.before) c.before(dir, path);
        std::string bytes = readFile(path);
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());

        // Giving up root and lowering hard limits cannot be undone by an unprivileged process, so
        // both happen in a child.
        int status = runInChild([&] {
            // Root passes over permission bits, so as root the chmod cases would test nothing.
            if (!loom::testing::dropRoot()) return kSkipped;
            if (c.inChild) c.inChild();
            logLines.clear();
            Store store;
            store.open(path);
            int level = store.has("cLevel") ? store.getInt("cLevel") : -1;
            // The value has to be new, because a write that changes nothing does not reach the
            // disk. On the full disk this write is what brings out the error.
            store.setInt("adData", 90);  // a write that changes a value
            bool keptInMemory = store.getInt("adData") == 90;
            std::vector<std::string> said = errors();
            // One line has to cover both the open and the write after it, so a store that failed
            // to open must not complain again when it is written to.
            bool onceNamed = said.size() == 1 && said[0].find(c.says) != std::string::npos;
            if (!onceNamed) {
                for (const std::string& e : said) std::fprintf(stderr, "error: %s\n", e.c_str());
            }
            return level == c.readsLevel && keptInMemory && onceNamed ? 0 : 1;
        });
        if (status == kSkipped) GTEST_SKIP() << "cannot give up root here";
        EXPECT_EQ(status, 0);
        ::chmod(dir.c_str(), 0777);
        if (!c.changesFile) {
            // Equal bytes and equal names together show that nothing was moved, rewritten or left
            // beside the file.
            EXPECT_EQ(readFile(path), bytes) << "the file changed";
            std::vector<std::string> after;
            for (const auto& e : fs::directory_iterator(dir)) after.push_back(e.path().filename());
            EXPECT_EQ(after, files);
        } else {
            EXPECT_TRUE(fs::exists(path + ".damaged-1"));
        }
    }
}

TEST_F(StoreDamage, WhatADamagedFileStillHoldsIsCarriedIntoTheFreshStore) {
    // A log that no longer matches its file: the file's own rows are still readable.
    writeGoodStore(settingsPath());
    // The rows stay intact and only the id in the header changes, which is enough for the file to
    // be moved aside while its settings can still be read.
    runSql(settingsPath(), "PRAGMA application_id = 7");  // then another program's
    Store store;
    EXPECT_TRUE(store.open(settingsPath()));
    EXPECT_TRUE(fs::exists(settingsPath() + ".damaged-1"));
    EXPECT_EQ(store.getInt("cLevel"), 7);
    EXPECT_EQ(store.getString("key1"), std::string(200, 'b'));
    // The values above could come from memory; reading them after a reopen shows that they were
    // saved in the new file.
    store.close();
    ASSERT_TRUE(store.open(settingsPath()));
    EXPECT_EQ(store.getInt("cLevel"), 7) << "not written into the fresh file";
}

TEST_F(StoreDamage, WritingTheValueAlreadyStoredTouchesNothingOnDisk) {
    Store store;
    ASSERT_TRUE(store.open(settingsPath()));
    store.setBool("touchState", true);
    store.setInt("cLevel", 3);
    auto logSize = [&] { return fs::exists(settingsPath() + "-wal") ? fs::file_size(settingsPath() + "-wal") : 0; };
    // Measured after the first two writes, so it already includes them. A missing log counts as 0.
    auto before = logSize();
    trace.clear();
    store.setBool("touchState", true);
    store.setInt("cLevel", 3);
    EXPECT_EQ(logSize(), before);
    EXPECT_EQ(trace.size(), 2u) << "the trace still shows both writes";
    // The counterpart to the check above: a changed value must make the log grow, which shows that
    // its size does reflect writes.
    store.setInt("cLevel", 4);
    EXPECT_GT(logSize(), before);
    // An int 1 is not a bool true: a change of type is written.
    store.setInt("touchState", 1);
    store.close();
    ASSERT_TRUE(store.open(settingsPath()));
    EXPECT_EQ(store.getInt("cLevel"), 4);
}

struct NoFreshStore {
    const char* kind;
    std::function<std::string(const std::string& dir)> make;  // the settings path
};

// In each case SQLite cannot create the files it needs beside the path, so open() must fail, say
// so once and leave a store that works from memory. An existing good store must come through
// unchanged.
TEST_F(StoreDamage, WhereNoStoreCanBeMadeSettingsStayInMemoryWithOneError) {
    const NoFreshStore cases[] = {
        {"a folder path through a file",
         [](const std::string& dir) {
             writeFile(dir + "/file", "not a folder");
             return dir + "/file/settings.sqlite";
         }},
        {"a read-only directory",
         [](const std::string& dir) {
             fs::create_directory(dir + "/ro");
             ::chmod((dir + "/ro").c_str(), 0555);
             return dir + "/ro/settings.sqlite";
         }},
        {"a read-only directory holding a good store",
         [](const std::string& dir) {
             fs::create_directory(dir + "/ro");
             writeGoodStore(dir + "/ro/settings.sqlite");
             ::chmod((dir + "/ro").c_str(), 0555);
             return dir + "/ro/settings.sqlite";
         }},
    };
    for (const NoFreshStore& c : cases) {
        SCOPED_TRACE(c.kind);
        TearDown();
        SetUp();
        ::chmod(scratch("").c_str(), 0755);
        std::string path = c.make(scratch(""));
        bool hadFile = fs::exists(path);
        int status = runInChild([&] {
            if (!loom::testing::dropRoot()) return kSkipped;
            logLines.clear();
            Store store;
            // The order matters: persistent() is asked only after open() has been tried and has
            // returned false.
            bool inMemory = !store.open(path) && !store.persistent();
            store.setInt("adData", 90);
            return inMemory && store.getInt("adData") == 90 && errors().size() == 1 ? 0 : 1;
        });
        if (status == kSkipped) GTEST_SKIP() << "cannot give up root here";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fs::exists(path), hadFile);
        if (hadFile) {
            ::chmod(scratch("ro").c_str(), 0755);
            Store store;
            ASSERT_TRUE(store.open(path));
            EXPECT_EQ(store.getInt("cLevel"), 7);
            // The child's write stayed in its memory; none of it may show up in the file it could
            // not open for writing.
            EXPECT_FALSE(store.has("adData"));
        }
    }
}
