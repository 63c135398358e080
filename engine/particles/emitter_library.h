#pragma once
// Emitter files parsed once a run: levels create the same bursts and trails over and
// over, so each file is read and checked the first time only.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/particles/emitter_config.h"

namespace loom {

class EmitterLibrary {
public:
    static EmitterLibrary& instance();

    // The emitter in `file` (resolved through the search paths), or null when the file
    // is missing or broken; every such lookup records a particle miss (and logs why).
    std::shared_ptr<const EmitterConfig> load(std::string_view file);

    // Forgets every parsed file (tests that rewrite a file).
    void clear() { byPath_.clear(); }
    size_t size() const { return byPath_.size(); }

private:
    struct Entry {
        std::shared_ptr<const EmitterConfig> config;  // null: the file is broken
        std::string error;
    };

    Entry parseFile(const std::string& path, std::string_view file) const;

    // Keyed by resolved path, so the same name under another asset root is its own file.
    std::unordered_map<std::string, Entry> byPath_;
};

}  // namespace loom
