#pragma once
// The game's saved settings: bool, integer, float and string values under string keys,
// kept in one SQLite file in the writable directory. Reads come from memory; every
// write that changes a value is committed before the call returns (it survives the
// process being killed), so there is nothing to flush. Writing the value already
// stored touches nothing on disk.

#include <string>
#include <string_view>

#include "engine/store/store_file.h"
#include "engine/store/store_value.h"

namespace loom {

class Store {
public:
    // The game's store, opened on first use at the writable path "settings.sqlite".
    static Store& instance();
    static constexpr const char* kFileName = "settings.sqlite";

    Store() = default;
    ~Store() { close(); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the settings at `path`. A really damaged file is moved aside and a fresh one
    // begun with what could still be read from it. A file that cannot be opened or
    // written for any other reason (permissions, descriptors, the disk) is left exactly
    // as it is and read into memory. False when the settings live in memory only for this
    // run (the log says why).
    bool open(std::string path);
    // Any later use opens the same path again.
    void close();
    const std::string& path() const { return path_; }
    bool isOpen() const { return open_; }
    // Writes reach a file (false: kept in memory for this run).
    bool persistent() const { return file_.isOpen(); }

    // An absent key reads as `def`; a key of another type is converted where that makes
    // sense (see storeReadBool and the others), else it reads as `def` too.
    bool getBool(std::string_view key, bool def = false);
    int getInt(std::string_view key, int def = 0);
    float getFloat(std::string_view key, float def = 0.f);
    std::string getString(std::string_view key, std::string_view def = "");

    void setBool(std::string_view key, bool value) { write(key, value); }
    void setInt(std::string_view key, int value) { write(key, value); }
    void setFloat(std::string_view key, float value) { write(key, value); }
    void setString(std::string_view key, std::string_view value) { write(key, std::string(value)); }

    bool has(std::string_view key);
    void remove(std::string_view key);

private:
    void ensureOpen();
    bool recover();
    bool keepAsIs();
    const StoreValue* find(std::string_view key);
    void write(std::string_view key, StoreValue value);
    void noteSaved(bool saved, std::string_view key);

    StoreFile file_;
    StoreRows cache_;
    std::string path_;
    bool open_ = false;
    bool saveFailing_ = false;
};

}  // namespace loom
