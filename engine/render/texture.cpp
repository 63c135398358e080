#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/diagnostics.h"
#include "engine/core/log.h"
#include "engine/files/file_system.h"

namespace loom {

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string source)
    : width_(width), height_(height), rgba_(std::move(rgba)), source_(std::move(source)) {
    if (rgba_.size() != static_cast<size_t>(width_) * height_ * 4) rgba_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

Texture::~Texture() {
    if (gpu && freeGpu) freeGpu(gpu);
}

uint8_t Texture::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    int row = height_ - 1 - y;
    return rgba_[(static_cast<size_t>(row) * width_ + x) * 4 + 3];
}

Texture* Texture::fromFile(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        log::warning("cannot decode image %s: %s", path.c_str(), IMG_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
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

TextureCache& TextureCache::instance() {
    static TextureCache* c = new TextureCache();
    return *c;
}

Texture* TextureCache::load(std::string_view name) {
    if (name.empty()) return nullptr;
    std::string key(name);
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    std::string path = FileSystem::instance().resolve(name);
    if (path.empty()) {
        Diagnostics::recordMiss(MissKind::Texture, name);
        return nullptr;
    }
    Texture* t = Texture::fromFile(path);
    if (!t) {
        Diagnostics::recordMiss(MissKind::Texture, name);
        return nullptr;
    }
    textures_[key] = Ref<Texture>::adopt(t);
    return t;
}

void TextureCache::add(std::string name, Texture* texture) {
    if (texture) textures_[std::move(name)] = Ref<Texture>(texture);
}

void TextureCache::removeAll() { textures_.clear(); }

void TextureCache::removeUnused() {
    std::erase_if(textures_, [](const auto& kv) { return kv.second->referenceCount() == 1; });
}

void TextureCache::remove(std::string_view name) { textures_.erase(std::string(name)); }

}  // namespace loom
