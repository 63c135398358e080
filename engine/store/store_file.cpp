#include "engine/store/store_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/log.h"

namespace loom {

namespace {

// Marks a settings file as ours ("LmSt"): another program's database found in its place
// is moved aside instead of being written into.
constexpr int kApplicationId = 0x4C6D5374;

// Pragma values cannot be bound; these are constants, never game data.
const char* const kCreateSchema =
    "BEGIN IMMEDIATE;"
    "PRAGMA application_id = 1282233204;"
    "PRAGMA user_version = 1;"
    "CREATE TABLE settings("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type TEXT NOT NULL CHECK (type IN ('bool', 'integer', 'float', 'string')),"
    "  value) WITHOUT ROWID;"
    "COMMIT;";
static_assert(kApplicationId == 1282233204);

// A game shutting down may still hold the file for a moment; a second game running
// keeps it for good, and then waiting longer helps no one.
constexpr int kBusyMilliseconds = 250;

// Runs a statement that yields one value; its text, or empty when there is no row.
int queryText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        const unsigned char* text = rc == SQLITE_ROW ? sqlite3_column_text(st, 0) : nullptr;
        out = text ? reinterpret_cast<const char*>(text) : "";
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

// Why the file (or, for a file not there yet, its directory) cannot be written.
std::string whyNotWritable(const std::string& path) {
    if (::access(path.c_str(), W_OK) == 0) return "read-only";
    return std::strerror(errno);
}

bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Moves the file or one of its journals aside. A journal goes with its file, for left
// beside a fresh one it would be replayed into it; an empty one carries nothing and is
// dropped (the failed open may have made it).
bool moveOne(const std::string& from, const std::string& to, bool isMain, std::string& why) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return true;
    bool emptyJournal = !isMain && S_ISREG(st.st_mode) && st.st_size == 0;
    if (!emptyJournal && ::rename(from.c_str(), to.c_str()) == 0) return true;
    if (!emptyJournal) why = std::strerror(errno);
    return !isMain && ::unlink(from.c_str()) == 0;
}

// The directory entry of a new file is only durable once its directory is synced.
void syncDirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<StoreValue> decode(StoreType type, sqlite3_stmt* st, int column) {
    switch (type) {
        case StoreType::Bool: return StoreValue(sqlite3_column_int64(st, column) != 0);
        case StoreType::Integer: {
            sqlite3_int64 n = sqlite3_column_int64(st, column);
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
            return StoreValue(static_cast<int>(n));
        }
        case StoreType::Float: {
            // SQLite keeps a NaN as NULL.
            if (sqlite3_column_type(st, column) == SQLITE_NULL) return StoreValue(std::nanf(""));
            double d = sqlite3_column_double(st, column);
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
            return StoreValue(static_cast<float>(d));
        }
        case StoreType::String: {
            const unsigned char* text = sqlite3_column_text(st, column);
            int size = sqlite3_column_bytes(st, column);
            return StoreValue(std::string(text ? reinterpret_cast<const char*>(text) : "", static_cast<size_t>(size)));
        }
    }
    return std::nullopt;
}

void bindValue(sqlite3_stmt* st, int index, const StoreValue& value) {
    switch (storeTypeOf(value)) {
        case StoreType::Bool: sqlite3_bind_int(st, index, std::get<bool>(value) ? 1 : 0); break;
        case StoreType::Integer: sqlite3_bind_int(st, index, std::get<int>(value)); break;
        case StoreType::Float: sqlite3_bind_double(st, index, std::get<float>(value)); break;
        case StoreType::String: {
            const std::string& s = std::get<std::string>(value);
            sqlite3_bind_text(st, index, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
            break;
        }
    }
}

// An empty view may carry a null pointer, which SQLite would bind as NULL.
void bindKey(sqlite3_stmt* st, std::string_view key) {
    sqlite3_bind_text(st, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

StoreFile::Opened StoreFile::open(const std::string& path, StoreRows& rows) {
    close();
    rows.clear();
    error_.clear();
    code_ = 0;
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (db_) sqlite3_extended_result_codes(db_, 1);
    // Until the file has passed its checks, closing must not fold the log into it.
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool fresh = false;
    bool ok = rc == SQLITE_OK || fail(rc);
    ok = ok && (sqlite3_db_readonly(db_, "main") != 1 || fail(SQLITE_READONLY, "the file cannot be written: " + whyNotWritable(path)));
    // Checked before anything is written, so a file that is not ours is moved aside as found.
    ok = ok && lockAndCheck() && recognise(fresh) && configure() && (!fresh || createSchema());
    ok = ok && prepare() && readRows(rows);
    if (ok) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        if (fresh) syncDirectoryOf(path);
        return Opened::Ok;
    }
    int primary = code_ & 0xff;
    close();
    rows.clear();
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return Opened::Busy;
    // Only what the file itself says is wrong with it is damage; anything the system
    // refused (a permission, a descriptor, the disk) leaves a good file as it is.
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return Opened::Damaged;
    return Opened::Unavailable;
}

void StoreFile::salvage(const std::string& path, StoreRows& rows) {
    sqlite3* db = nullptr;
    // Immutable: no lock, no shared-memory or log file made beside it, nothing replayed.
    std::string uri = "file:" + path + "?mode=ro&immutable=1";
    // Percent signs, question marks and hashes in the path would be read as URI syntax.
    if (path.find_first_of("%?#") != std::string::npos) return;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    if (sqlite3_open_v2(uri.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* key = sqlite3_column_text(st, 0);
            std::string name(key ? reinterpret_cast<const char*>(key) : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
            const unsigned char* typeText = sqlite3_column_text(st, 1);
            std::optional<StoreType> type = storeTypeFromName(typeText ? reinterpret_cast<const char*>(typeText) : "");
            std::optional<StoreValue> value = type ? decode(*type, st, 2) : std::nullopt;
            if (value) rows.insert_or_assign(std::move(name), std::move(*value));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

void StoreFile::close() {
    sqlite3_finalize(put_);
    sqlite3_finalize(erase_);
    put_ = erase_ = nullptr;
    // Closing the last connection checkpoints the log into the file and removes it.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// One game process owns its settings: the exclusive lock keeps the copy in memory true,
// and with it the log needs no shared-memory index file beside the database.
bool StoreFile::lockAndCheck() {
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    int rc = sqlite3_exec(db_, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
    std::string result;
    if (rc == SQLITE_OK) rc = queryText(db_, "PRAGMA quick_check", result);
    if (rc != SQLITE_OK) return fail(rc);
    if (result == "ok") return true;
    // The report spans lines; the log wants one.
    std::replace(result.begin(), result.end(), '\n', ' ');
    return fail(SQLITE_CORRUPT, "integrity check: " + result.substr(0, 200));
}

bool StoreFile::recognise(bool& fresh) {
    std::string tables, appId;
    int rc = queryText(db_, "SELECT count(*) FROM sqlite_master", tables);
    if (rc == SQLITE_OK) rc = queryText(db_, "PRAGMA application_id", appId);
    if (rc != SQLITE_OK) return fail(rc);
    fresh = tables == "0" && appId == "0";
    return fresh || appId == std::to_string(kApplicationId) ||
           fail(SQLITE_CORRUPT, "not a settings file (another program's database)");
}

// Write-ahead log, synced at checkpoints only: a commit is in the log (the system's
// cache) when the write returns, so a process killed at any moment keeps every finished
// write; only a power cut may lose the last few. No fsync in the touch handlers.
bool StoreFile::configure() {
    std::string mode;
    int rc = queryText(db_, "PRAGMA journal_mode = WAL", mode);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    // Short logs keep checkpoints small (a few pages each) and the log file under 0.5 MB.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA wal_autocheckpoint = 100", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    if (mode != "wal") log::warning("store: journal mode is %s, not wal", mode.c_str());
    return true;
}

bool StoreFile::createSchema() {
    int rc = sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || fail(rc);
}

bool StoreFile::prepare() {
    const char* put = "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)";
    const char* erase = "DELETE FROM settings WHERE key = ?1";
    int rc = sqlite3_prepare_v3(db_, put, -1, SQLITE_PREPARE_PERSISTENT, &put_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v3(db_, erase, -1, SQLITE_PREPARE_PERSISTENT, &erase_, nullptr);
    // A plain error here is our own statement refused by the file's table: not our shape.
    if (rc == SQLITE_ERROR) return fail(SQLITE_CORRUPT, std::string("the settings table has another shape: ") + sqlite3_errmsg(db_));
    return rc == SQLITE_OK || fail(rc);
}

bool StoreFile::readRows(StoreRows& rows) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(st, 0);
        size_t keySize = static_cast<size_t>(sqlite3_column_bytes(st, 0));
        std::string name(key ? reinterpret_cast<const char*>(key) : "", keySize);
        const unsigned char* typeText = sqlite3_column_text(st, 1);
        std::optional<StoreType> type = storeTypeFromName(typeText ? reinterpret_cast<const char*>(typeText) : "");
        std::optional<StoreValue> value = type ? decode(*type, st, 2) : std::nullopt;
        if (value) rows.insert_or_assign(std::move(name), std::move(*value));
        else log::warning("store: skipping the unreadable value of \"%s\"", name.c_str());
        rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || fail(rc);
}

bool StoreFile::put(std::string_view key, const StoreValue& value) {
    if (!put_) return false;
    bindKey(put_, key);
    sqlite3_bind_text(put_, 2, storeTypeName(storeTypeOf(value)), -1, SQLITE_STATIC);
    bindValue(put_, 3, value);
    return finish(put_);
}

bool StoreFile::erase(std::string_view key) {
    if (!erase_) return false;
    bindKey(erase_, key);
    return finish(erase_);
}

bool StoreFile::finish(sqlite3_stmt* statement) {
    int rc = sqlite3_step(statement);
    bool done = rc == SQLITE_DONE || fail(rc);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

bool StoreFile::fail(int code) {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // "unable to open database file" alone does not say whether it was a directory,
    // a missing folder or a permission.
    if (db_ && (code & 0xff) == SQLITE_CANTOPEN && sqlite3_system_errno(db_) != 0) {
        message += std::string(": ") + std::strerror(sqlite3_system_errno(db_));
    }
    return fail(code, std::move(message));
}

bool StoreFile::fail(int code, std::string message) {
    code_ = code;
    error_ = std::move(message);
    return false;
}

bool StoreFile::occupied(const std::string& path) {
    return present(path) || present(path + "-wal") || present(path + "-journal");
}

std::optional<std::string> StoreFile::moveAside(const std::string& path, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        if (occupied(aside) || present(aside + "-shm")) continue;
        for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
            if (!moveOne(path + suffix, aside + suffix, *suffix == '\0', why)) return std::nullopt;
        }
        return aside;
    }
    why = "no free name";
    return std::nullopt;
}

}  // namespace loom
