#pragma once
// Asset root, search paths tried in order, resolving names to files, reading text,
// and the writable directory (store, captures, downloads).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loom {

class FileSystem {
public:
    static FileSystem& instance();

    void setAssetRoot(std::string root);
    const std::string& assetRoot() const { return root_; }

    // Appends a search path (relative to the asset root, or absolute).
    void addSearchPath(std::string path);
    const std::vector<std::string>& searchPaths() const { return paths_; }
    void clearSearchPaths() { paths_.clear(); }

    // The full path of `name`: an absolute path that exists as is, else the first of
    // root/name, root/path/name for each search path in order. Empty when nothing exists.
    std::string resolve(std::string_view name) const;
    // Like resolve, but a miss is logged and recorded for the asset check.
    std::string require(std::string_view name) const;

    // The whole file as text; nothing when it cannot be read (a miss is recorded).
    std::optional<std::string> readText(std::string_view name) const;
    std::optional<std::string> readBytes(std::string_view name) const;

    // The writable directory, created on first use. Default: $XDG_DATA_HOME (or
    // ~/.local/share)/RunwayDreamsAtelier.
    void setWritableDir(std::string dir);
    const std::string& writableDir();
    // writableDir() + "/" + name.
    std::string writablePath(std::string_view name);

    static bool exists(const std::string& path);
    static bool isAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

private:
    std::string root_ = ".";
    std::vector<std::string> paths_;
    std::string writable_;
};

}  // namespace loom
