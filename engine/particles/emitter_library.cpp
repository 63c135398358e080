/*
 * Keeps one parse result for each resolved emitter path. load resolves the name, calls parseFile
 * the first time a path is seen, and afterwards hands out the same shared, immutable config.
 * Nothing here locks the map.
 */
#include "engine/particles/emitter_library.h"

#include <fstream>
#include <iterator>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/files/file_system.h"

namespace loom {

EmitterLibrary& EmitterLibrary::instance() {
    // Created on first use and never deleted, so it can still be used while other statics are
    // destroyed at exit.
    static EmitterLibrary* library = new EmitterLibrary();
    return *library;
}

EmitterLibrary::Entry EmitterLibrary::parseFile(const std::string& path, std::string_view file) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {nullptr, "the file cannot be read"};
    // Read one byte past the limit so an oversized file is told apart without reading it all.
    std::string text(kMaxEmitterBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cut to what was really read. A file over the limit fills all 262145 bytes, and parseEmitter
    // then refuses it as too large.
    text.resize(static_cast<size_t>(in.gcount()));
    EmitterParse parsed = parseEmitter(text, file);
    if (!parsed.config) return {nullptr, parsed.error};
    return {std::make_shared<const EmitterConfig>(std::move(*parsed.config)), {}};
}

std::shared_ptr<const EmitterConfig> EmitterLibrary::load(std::string_view file) {
    std::string path = FileSystem::instance().resolve(file);
    if (path.empty()) {
        Diagnostics::recordMiss(MissKind::Particle, file);
        return nullptr;
    }
    auto it = byPath_.find(path);
    // Broken files are stored too, so they are not read again until clear(), even if the file
    // changes on disk.
    if (it == byPath_.end()) it = byPath_.emplace(path, parseFile(path, file)).first;
    const Entry& entry = it->second;
    if (!entry.config) {
        log::warning("particles %.*s: %s", static_cast<int>(file.size()), file.data(), entry.error.c_str());
        Diagnostics::recordMiss(MissKind::Particle, file);
    }
    return entry.config;
}

}  // namespace loom
