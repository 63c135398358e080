#include "engine/store/store.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"

namespace loom {

namespace {

void traceWrite(std::string_view key, const StoreValue& value) {
    if (!Trace::enabled()) return;
    Trace::Event event = Trace::event("store");
    event.str("key", key).str("type", storeTypeName(storeTypeOf(value)));
    switch (storeTypeOf(value)) {
        case StoreType::Bool: event.boolean("value", std::get<bool>(value)); break;
        case StoreType::Integer: event.integer("value", std::get<int>(value)); break;
        case StoreType::Float: event.num("value", std::get<float>(value)); break;
        case StoreType::String: event.str("value", std::get<std::string>(value)); break;
    }
    event.emit();
}

}  // namespace

Store& Store::instance() {
    static Store* store = new Store();
    return *store;
}

bool Store::open(std::string path) {
    close();
    path_ = std::move(path);
    open_ = true;
    switch (file_.open(path_, cache_)) {
        case StoreFile::Opened::Ok: return true;
        case StoreFile::Opened::Damaged: return recover();
        case StoreFile::Opened::Unavailable: return keepAsIs();
        case StoreFile::Opened::Busy: break;
    }
    // Another copy of the game owns the file: moving it aside would lose its settings.
    log::error("store: %s is in use by another process (%s); settings stay in memory for this run", path_.c_str(),
               file_.error().c_str());
    return false;
}

// The file is healthy, or nothing can be told of it, but this run may not use it: it is
// left exactly as it is, and the game runs on a copy of what could be read.
bool Store::keepAsIs() {
    std::string why = file_.error();
    StoreFile::salvage(path_, cache_);
    log::error("store: cannot open %s (%s); left it as it is, settings stay in memory for this run (%zu read)",
               path_.c_str(), why.c_str(), cache_.size());
    return false;
}

bool Store::recover() {
    std::string why = file_.error();
    if (!StoreFile::occupied(path_)) {
        log::error("store: cannot create %s (%s); settings stay in memory for this run", path_.c_str(), why.c_str());
        return false;
    }
    std::string moveError;
    std::optional<std::string> aside = StoreFile::moveAside(path_, moveError);
    if (!aside) {
        log::error("store: cannot open %s (%s) nor move it aside (%s); settings stay in memory for this run",
                   path_.c_str(), why.c_str(), moveError.c_str());
        return false;
    }
    // What can still be read from the damaged file goes into the fresh one.
    StoreRows rescued;
    StoreFile::salvage(*aside, rescued);
    log::error("store: %s was damaged (%s); moved it to %s and started a fresh store with the %zu values still readable",
               path_.c_str(), why.c_str(), aside->c_str(), rescued.size());
    if (file_.open(path_, cache_) == StoreFile::Opened::Ok) {
        for (auto& [key, value] : rescued) {
            file_.put(key, value);
            cache_.insert_or_assign(key, value);
        }
        return true;
    }
    cache_ = std::move(rescued);
    log::error("store: cannot create %s (%s); settings stay in memory for this run", path_.c_str(),
               file_.error().c_str());
    return false;
}

void Store::close() {
    file_.close();
    cache_.clear();
    open_ = false;
    saveFailing_ = false;
}

void Store::ensureOpen() {
    if (!open_) open(path_.empty() ? FileSystem::instance().writablePath(kFileName) : path_);
}

const StoreValue* Store::find(std::string_view key) {
    ensureOpen();
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : &it->second;
}

bool Store::getBool(std::string_view key, bool def) {
    const StoreValue* v = find(key);
    return v ? storeReadBool(*v).value_or(def) : def;
}

int Store::getInt(std::string_view key, int def) {
    const StoreValue* v = find(key);
    return v ? storeReadInt(*v).value_or(def) : def;
}

float Store::getFloat(std::string_view key, float def) {
    const StoreValue* v = find(key);
    return v ? storeReadFloat(*v).value_or(def) : def;
}

std::string Store::getString(std::string_view key, std::string_view def) {
    const StoreValue* v = find(key);
    std::optional<std::string> s = v ? storeReadString(*v) : std::nullopt;
    return s ? std::move(*s) : std::string(def);
}

bool Store::has(std::string_view key) { return find(key) != nullptr; }

void Store::remove(std::string_view key) {
    ensureOpen();
    if (file_.isOpen()) noteSaved(file_.erase(key), key);
    if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
}

void Store::write(std::string_view key, StoreValue value) {
    ensureOpen();
    // The value already stored changes nothing on disk (the trace still shows the write).
    auto same = cache_.find(key);
    bool unchanged = same != cache_.end() && same->second == value && !saveFailing_;
    if (file_.isOpen() && !unchanged) noteSaved(file_.put(key, value), key);
    traceWrite(key, value);
    if (auto it = cache_.find(key); it != cache_.end()) {
        it->second = std::move(value);
    } else {
        cache_.emplace(std::string(key), std::move(value));
    }
}

// The value is kept in memory either way; one line when saving starts failing, not one
// for every write after it.
void Store::noteSaved(bool saved, std::string_view key) {
    if (!saved && !saveFailing_) {
        log::error("store: cannot save \"%.*s\" to %s (%s); keeping it in memory", static_cast<int>(key.size()),
                   key.data(), path_.c_str(), file_.error().c_str());
    }
    saveFailing_ = !saved;
}

}  // namespace loom
