#pragma once
// Textures: decoded images kept as RGBA pixels on the CPU (pixel tests and captures
// read them); a renderer uploads them on first draw and keeps its copy in `gpu`.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace loom {

class Texture : public Object {
public:
    // RGBA, 8 bits a channel, rows top to bottom.
    Texture(int width, int height, std::vector<uint8_t> rgba, std::string source = {});
    ~Texture() override;

    // Decodes a PNG (or any format SDL_image reads); null when the file cannot be read.
    static Texture* fromFile(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    const std::string& source() const { return source_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    // Alpha of the pixel at (x, y) in texture space with y going up from the bottom row.
    uint8_t alphaAt(int x, int y) const;

    // A renderer's own copy of the pixels, and how to free it.
    void* gpu = nullptr;
    std::function<void(void*)> freeGpu;

private:
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
    std::string source_;
};

// Loaded textures by file name. Emptying it drops only the cache's references: a
// sprite that still holds a texture keeps it (the outgoing scene draws during the fade).
class TextureCache {
public:
    static TextureCache& instance();

    // Resolves `name` through the search paths; null (and a recorded miss) when missing.
    Texture* load(std::string_view name);
    // Registers a texture made in code under a name.
    void add(std::string name, Texture* texture);
    void removeAll();
    // Drops the textures nothing but the cache holds.
    void removeUnused();
    void remove(std::string_view name);
    size_t size() const { return textures_.size(); }

private:
    std::unordered_map<std::string, Ref<Texture>> textures_;
};

}  // namespace loom
