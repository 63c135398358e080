/*
 * Finds asset files by name, reads them whole, and chooses the directory for written files. Reads
 * go through require, which records a miss when resolve finds nothing; resolve itself stays silent
 * and returns an empty string. The writable directory is settled on first use unless a host has
 * set one.
 */
#include "engine/files/file_system.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"

namespace loom {

namespace fs = std::filesystem;

FileSystem& FileSystem::instance() {
    static FileSystem* f = new FileSystem();
    return *f;
}

void FileSystem::setAssetRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // An empty root would turn every relative name into a path from the filesystem root.
    root_ = root.empty() ? "." : std::move(root);
}

void FileSystem::addSearchPath(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    paths_.push_back(std::move(path));
}

bool FileSystem::exists(const std::string& path) {
    struct stat st {};
    // Directories do not count as existing; a symbolic link to a regular file does.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileSystem::resolve(std::string_view name) const {
    if (name.empty()) return {};
    std::string n(name);
    if (isAbsolute(n)) return exists(n) ? n : std::string();
    std::string direct = root_ + "/" + n;
    if (exists(direct)) return direct;
    // With root "assets" and search path "hd", the name "a.png" is tried as assets/a.png, then
    // assets/hd/a.png; the first match wins.
    for (const std::string& p : paths_) {
        std::string candidate = isAbsolute(p) ? p + "/" + n : root_ + "/" + p + "/" + n;
        if (exists(candidate)) return candidate;
    }
    return {};
}

std::string FileSystem::require(std::string_view name) const {
    std::string found = resolve(name);
    if (found.empty()) Diagnostics::recordMiss(MissKind::File, name);
    return found;
}

std::optional<std::string> FileSystem::readBytes(std::string_view name) const {
    std::string path = require(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    // A file that was found but cannot be opened also gives nullopt, without a recorded miss.
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::optional<std::string> FileSystem::readText(std::string_view name) const { return readBytes(name); }

void FileSystem::setWritableDir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    writable_ = std::move(dir);
    std::error_code ec;
    // The error_code form reports failure without throwing; the path is kept even then.
    fs::create_directories(writable_, ec);
    if (ec) log::error("cannot create the writable directory %s: %s", writable_.c_str(), ec.message().c_str());
}

const std::string& FileSystem::writableDir() {
    if (writable_.empty()) {
        std::string base;
        // A variable that is set but empty is treated as unset.
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
            base = xdg;
        } else if (const char* home = std::getenv("HOME"); home && *home) {
            base = std::string(home) + "/.local/share";
        } else {
            base = "/tmp";
        }
        setWritableDir(base + "/RunwayDreamsAtelier");
    }
    return writable_;
}

std::string FileSystem::writablePath(std::string_view name) { return writableDir() + "/" + std::string(name); }

}  // namespace loom
