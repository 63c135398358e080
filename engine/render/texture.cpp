#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/diagnostics.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/worker_pool.h"
#include "engine/files/file_system.h"
#include "engine/files/image_header.h"
#include "engine/render/png_file.h"

namespace loom {

namespace {

std::atomic<unsigned long long> decodes{0};

// The PNG's pixels, or transparent ones of the header's size when the rest is broken.
std::vector<uint8_t> decodePixels(const std::string& path, int width, int height) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    ++decodes;
    if (!png::decode(path, rgba, w, h, &error) || w != width || h != height) {
        log::warning("cannot decode image %s: %s", path.c_str(), error.c_str());
        rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    }
    return rgba;
}

// Images of other kinds go through SDL_image and are decoded at once.
Texture* decodeWithSdl(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        log::warning("cannot decode image %s: %s", path.c_str(), IMG_GetError());
        return nullptr;
    }
    ++decodes;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        std::copy(src, src + static_cast<size_t>(rgba->w) * 4, pixels.begin() + static_cast<size_t>(y) * rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    auto* t = new Texture(rgba->w, rgba->h, std::move(pixels), path);
    SDL_FreeSurface(rgba);
    return t;
}

}  // namespace

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string source)
    : width_(width), height_(height), rgba_(std::move(rgba)), source_(std::move(source)) {
    if (rgba_.size() != byteSize()) rgba_.assign(byteSize(), 0);
}

Texture::Texture(int width, int height, std::string source, State state)
    : width_(width), height_(height), source_(std::move(source)), state_(state), rereadable_(true) {}

Texture::~Texture() {
    if (gpu && freeGpu) freeGpu(gpu);
}

unsigned long long Texture::decodeCount() { return decodes.load(); }

void Texture::ensureDecoded() const {
    if (state_ == State::Ready) return;
    rgba_ = state_ == State::Decoding && job_.valid() ? job_.get() : decodePixels(source_, width_, height_);
    state_ = State::Ready;
}

const std::vector<uint8_t>& Texture::pixels() const {
    ensureDecoded();
    return rgba_;
}

void Texture::releasePixels() {
    if (!rereadable_ || state_ == State::Deferred) return;
    // A decode still running on a worker finishes there and its result is thrown away.
    job_ = {};
    std::vector<uint8_t>().swap(rgba_);
    state_ = State::Deferred;
}

uint8_t Texture::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    int row = height_ - 1 - y;
    return pixels()[(static_cast<size_t>(row) * width_ + x) * 4 + 3];
}

Texture* Texture::fromFile(const std::string& path, DecodePolicy policy) {
    if (!png::isPng(path)) return decodeWithSdl(path);
    int w = 0, h = 0;
    std::string error;
    if (!png::readSize(path, w, h, &error)) {
        log::warning("cannot decode image %s: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    switch (policy) {
        case DecodePolicy::Now: {
            auto* t = new Texture(w, h, path, State::Ready);
            t->rgba_ = decodePixels(path, w, h);
            return t;
        }
        case DecodePolicy::WhenNeeded: return new Texture(w, h, path, State::Deferred);
        case DecodePolicy::Background: {
            auto* t = new Texture(w, h, path, State::Decoding);
            t->job_ = WorkerPool::shared().submit([path, w, h] { return decodePixels(path, w, h); });
            return t;
        }
    }
    return nullptr;
}

TextureCache& TextureCache::instance() {
    static TextureCache* c = new TextureCache();
    return *c;
}

TextureCache::TextureCache() {
    Director::instance().addHook(FramePhase::AfterDraw, [this] { onAfterDraw(); });
}

Texture* TextureCache::load(std::string_view name) {
    if (name.empty()) return nullptr;
    std::string key(name);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    if (auto it = setAside_.find(key); it != setAside_.end()) {
        Ref<Texture> back = std::move(it->second);
        setAside_.erase(it);
        return textures_.emplace(std::move(key), std::move(back)).first->second.get();
    }
    std::string path = FileSystem::instance().resolve(name);
    if (path.empty()) {
        Diagnostics::recordMiss(MissKind::Texture, name);
        return nullptr;
    }
    if (fromOutside(path)) {
        if (std::string why = outsideImageProblem(path); !why.empty()) {
            // Not a missing asset: the file is there, and it is not ours to trust.
            log::warning("refused the image %s: %s", path.c_str(), why.c_str());
            return nullptr;
        }
    }
    Texture* t = Texture::fromFile(path, policy_);
    if (!t) {
        Diagnostics::recordMiss(MissKind::Texture, name);
        return nullptr;
    }
    textures_[key] = Ref<Texture>::adopt(t);
    return t;
}

bool TextureCache::fromOutside(const std::string& path) {
    namespace fs = std::filesystem;
    // Whether `inner` lies in `dir`, compared by whole components once both are resolved
    // (a name with ".." or a link out of the pack is outside).
    auto within = [](const fs::path& inner, const std::string& dir) {
        std::error_code ec;
        fs::path base = fs::weakly_canonical(fs::absolute(dir, ec), ec);
        if (ec || base.empty()) return false;
        auto [end, rest] = std::mismatch(base.begin(), base.end(), inner.begin(), inner.end());
        // A trailing separator of the base reads as one empty component.
        return end == base.end() || (std::next(end) == base.end() && end->empty());
    };
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return true;
    FileSystem& files = FileSystem::instance();
    if (within(full, files.writableDir())) return true;
    return !within(full, files.assetRoot());
}

void TextureCache::add(std::string name, Texture* texture) {
    if (!texture) return;
    setAside_.erase(name);
    textures_[std::move(name)] = Ref<Texture>(texture);
}

void TextureCache::removeAll() {
    for (auto& [name, texture] : textures_) setAside_[name] = std::move(texture);
    textures_.clear();
    setAsideFrame_ = Clock::frame();
    trimSetAside();
}

void TextureCache::removeUnused() {
    setAside_.clear();
    std::erase_if(textures_, [](const auto& kv) { return kv.second->referenceCount() == 1; });
}

void TextureCache::remove(std::string_view name) {
    std::string key(name);
    textures_.erase(key);
    setAside_.erase(key);
}

void TextureCache::dropSetAside() { setAside_.clear(); }

void TextureCache::setMemoryBound(size_t bytes) {
    bound_ = bytes;
    trimSetAside();
}

void TextureCache::trimSetAside() {
    // Only what nothing else holds costs memory here: a sprite of the outgoing scene
    // keeps its image alive anyway. Pixels not decoded yet cost nothing.
    auto cost = [](const Texture& t) { return t.referenceCount() == 1 && !t.deferred() ? t.byteSize() : 0; };
    size_t total = 0;
    for (const auto& [name, t] : textures_) total += cost(*t);
    for (const auto& [name, t] : setAside_) total += cost(*t);
    if (total <= bound_) return;
    // The largest go first: the fewest images to decode again for the memory freed
    // (names break ties, so every run lets go of the same ones).
    std::vector<std::pair<size_t, std::string>> costly;
    for (const auto& [name, t] : setAside_) {
        if (size_t c = cost(*t)) costly.emplace_back(c, name);
    }
    std::sort(costly.begin(), costly.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (const auto& [c, name] : costly) {
        if (total <= bound_) break;
        total -= c;
        setAside_.erase(name);
    }
}

void TextureCache::onAfterDraw() {
    if (setAside_.empty()) return;
    // Kept through the frame that emptied the cache and the fade that follows it.
    Director& d = Director::instance();
    if (Clock::frame() > setAsideFrame_ && !d.outgoingScene()) setAside_.clear();
}

}  // namespace loom
