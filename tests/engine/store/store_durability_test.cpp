/*
 * Checks that a finished write survives the death of its process. A forked child writes a
 * repeatable sequence and sends the number of each finished write through a pipe until the parent
 * kills it. The parent recomputes the same sequence to know what the file must hold, opens it and
 * compares each key. Six rounds go on with the same file, so later rounds also start from a store
 * whose last writer was killed.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "support/store_fixture.h"

using namespace loom;
using loom::testing::StoreTest;

namespace {

constexpr int kKeys = 24;

// Write number i of an endless, repeatable sequence. A key keeps one type (its number
// mod 4 picks it), so each getter reads exactly what was written.
std::pair<std::string, StoreValue> writeNumber(int i) {
    int k = (i * 7) % kKeys;
    std::string key = "key" + std::to_string(k);
    switch (k % 4) {
        case 0: return {key, i % 3 == 0};
        case 1: return {key, i * 31 - 5000};
        case 2: return {key, static_cast<float>(i) * 0.25f};
        default: return {key, std::string(i % 5 == 0 ? 3000 : 10, static_cast<char>('a' + i % 26)) + std::to_string(i)};
    }
}

void perform(Store& store, const std::pair<std::string, StoreValue>& w) {
    const auto& [key, value] = w;
    switch (storeTypeOf(value)) {
        case StoreType::Bool: store.setBool(key, std::get<bool>(value)); break;
        case StoreType::Integer: store.setInt(key, std::get<int>(value)); break;
        case StoreType::Float: store.setFloat(key, std::get<float>(value)); break;
        case StoreType::String: store.setString(key, std::get<std::string>(value)); break;
    }
}

// has() is asked first because a getter answers an absent key with a default such as false or 0,
// which could equal the value looked for.
bool holds(Store& store, const std::string& key, const StoreValue& value) {
    switch (storeTypeOf(value)) {
        case StoreType::Bool: return store.has(key) && store.getBool(key) == std::get<bool>(value);
        case StoreType::Integer: return store.has(key) && store.getInt(key) == std::get<int>(value);
        case StoreType::Float: return store.has(key) && store.getFloat(key) == std::get<float>(value);
        case StoreType::String: return store.has(key) && store.getString(key) == std::get<std::string>(value);
    }
    return false;
}

// The child: writes from `first` on, telling the parent the number of each finished write.
[[noreturn]] void writeUntilKilled(const std::string& path, int first, int reportFd) {
    Store store;
    if (!store.open(path)) ::_exit(3);
    for (int i = first;; ++i) {
        perform(store, writeNumber(i));
        // Sent only after the write has returned, so a reported number is a promise that the value
        // is stored. The exit codes 3 and 4 show up in the parent as a death without a signal.
        if (::write(reportFd, &i, sizeof i) != sizeof i) ::_exit(4);
    }
}

struct Round {
    int lastReported = -1;
    int exitSignal = 0;
};

// Starts a writer, lets it finish `writes` writes plus a random sliver of time, then
// kills it and collects every report it made.
Round killWriterAfter(const std::string& path, int first, int writes, int extraMicros) {
    // The parent closes its own writing end after the fork; otherwise the read that drains the
    // pipe after the kill would wait for ever instead of meeting the end.
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        writeUntilKilled(path, first, fds[1]);
    }
    ::close(fds[1]);
    Round round;
    int n = 0;
    while (round.lastReported < first + writes - 1 && ::read(fds[0], &n, sizeof n) == sizeof n) round.lastReported = n;
    std::this_thread::sleep_for(std::chrono::microseconds(extraMicros));
    ::kill(pid, SIGKILL);
    while (::read(fds[0], &n, sizeof n) == sizeof n) round.lastReported = n;
    int status = 0;
    ::waitpid(pid, &status, 0);
    round.exitSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    ::close(fds[0]);
    return round;
}

}  // namespace

class StoreDurability : public StoreTest {};

TEST_F(StoreDurability, AWriterKilledAtAnyMomentLeavesEveryFinishedWriteInAStoreThatOpensCleanly) {
    std::random_device seeder;
    // A new seed each run varies the moments of the kill, and the trace names it so that a
    // failure's write counts can be drawn again.
    unsigned seed = seeder();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::map<std::string, StoreValue> expected;  // after every reported write
    int next = 0;
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE("round " + std::to_string(r));
        int writes = std::uniform_int_distribution<int>(1, 300)(rng);
        int extra = std::uniform_int_distribution<int>(0, 400)(rng);
        Round round = killWriterAfter(settingsPath(), next, writes, extra);
        ASSERT_EQ(round.exitSignal, SIGKILL) << "the writer stopped by itself";
        ASSERT_GE(round.lastReported, next + writes - 1);
        // Ends with `next` one past the last report: the write that may have been cut short, and
        // the one the next round starts with.
        for (; next <= round.lastReported; ++next) {
            auto [key, value] = writeNumber(next);
            expected.insert_or_assign(key, value);
        }

        Store store;
        ASSERT_TRUE(store.open(settingsPath()));
        EXPECT_TRUE(errors().empty()) << errors().front();
        // The write in flight when the signal came may or may not have landed.
        auto [inFlightKey, inFlightValue] = writeNumber(next);
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "key" + std::to_string(k);
            auto it = expected.find(key);
            bool asReported = it == expected.end() ? !store.has(key) : holds(store, key, it->second);
            EXPECT_TRUE(asReported || (key == inFlightKey && holds(store, key, inFlightValue))) << key;
        }
        EXPECT_EQ(scratchFiles(), (std::vector<std::string>{"settings.sqlite", "settings.sqlite-wal"}))
            << "nothing moved aside";
    }
}
