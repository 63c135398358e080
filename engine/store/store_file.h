#pragma once
// The settings file on disk: one SQLite database, one row per key. Each write is its
// own transaction, committed to the write-ahead log when the call returns, so a process
// killed at any moment leaves every finished write behind.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/store/store_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace loom {

using StoreRows = std::map<std::string, StoreValue, std::less<>>;

class StoreFile {
public:
    enum class Opened {
        Ok,
        Damaged,      // really damaged (not a database, corrupt, not ours): to be moved aside
        Busy,         // another process holds it: leave it alone
        Unavailable,  // healthy or unknown, but cannot be opened or written here (permissions,
                      // too many open files, a full disk, a directory in its place): leave it alone
    };

    StoreFile() = default;
    ~StoreFile() { close(); }
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    // Opens (creating when absent), checks and reads every row into `rows`.
    Opened open(const std::string& path, StoreRows& rows);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Why the last open or write failed.
    const std::string& error() const { return error_; }

    // Whatever rows can still be read from the file at `path`, opened read-only and
    // changed in no way (no log replayed into it); stops at the first unreadable page.
    static void salvage(const std::string& path, StoreRows& rows);

    bool put(std::string_view key, const StoreValue& value);
    bool erase(std::string_view key);

    // Something (file, directory, link, or a left-over journal) stands at `path`.
    static bool occupied(const std::string& path);
    // Renames `path` and its journal files to the first free `path`.damaged-N, so an
    // earlier one is never overwritten. The new name, or nothing and `why` when it failed.
    static std::optional<std::string> moveAside(const std::string& path, std::string& why);

private:
    bool lockAndCheck();
    bool recognise(bool& fresh);
    bool configure();
    bool createSchema();
    bool prepare();
    bool readRows(StoreRows& rows);
    bool finish(sqlite3_stmt* statement);
    bool fail(int code);
    bool fail(int code, std::string message);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    int code_ = 0;
    std::string error_;
};

}  // namespace loom
