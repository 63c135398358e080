#pragma once
// Textures: images kept as RGBA pixels on the CPU (pixel tests and captures read them);
// a renderer uploads them on first draw and keeps its copy in `gpu`.
//
// A texture made from a PNG knows its size from the file's header at once; its pixels
// are decoded once, straight into one RGBA buffer, either at once, on a worker thread
// (the window: the next screen decodes while the current frames run) or only when
// something asks for them (headless runs: most images are never drawn).

#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/object.h"

namespace loom {

// When a texture read from a file decodes its pixels.
enum class DecodePolicy {
    Now,         // while it is loaded
    Background,  // on a worker thread started at load; the first use waits for it
    WhenNeeded,  // on the main thread, the first time the pixels are asked for
};

class Texture : public Object {
public:
    // RGBA, 8 bits a channel, rows top to bottom.
    Texture(int width, int height, std::vector<uint8_t> rgba, std::string source = {});
    ~Texture() override;

    // Reads a PNG (or any other format SDL_image reads, decoded at once); null when the
    // file cannot be read or is not an image.
    static Texture* fromFile(const std::string& path, DecodePolicy policy = DecodePolicy::Now);

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    const std::string& source() const { return source_; }
    // Decodes first when the pixels are not there yet (an image that turns out broken
    // past its header reads as transparent).
    const std::vector<uint8_t>& pixels() const;
    bool decoded() const { return state_ == State::Ready; }
    // Decoded only when first asked for, and not asked for yet.
    bool deferred() const { return state_ == State::Deferred; }
    // Bytes the pixels take once decoded.
    size_t byteSize() const { return static_cast<size_t>(width_) * height_ * 4; }
    // Alpha of the pixel at (x, y) in texture space with y going up from the bottom row.
    uint8_t alphaAt(int x, int y) const;
    // Lets go of the decoded pixels of an image read from a file (a renderer that could
    // not take it keeps no copy in memory); they are decoded again if asked for. Pixels
    // made in code (or read through SDL_image) are the only copy and stay.
    void releasePixels();

    // A renderer's own copy of the pixels, and how to free it.
    void* gpu = nullptr;
    std::function<void(void*)> freeGpu;

    // How many files have been decoded in this process (the benchmarks count them).
    static unsigned long long decodeCount();

private:
    enum class State { Ready, Deferred, Decoding };
    Texture(int width, int height, std::string source, State state);
    void ensureDecoded() const;

    int width_;
    int height_;
    mutable std::vector<uint8_t> rgba_;
    std::string source_;
    mutable State state_ = State::Ready;
    mutable std::future<std::vector<uint8_t>> job_;
    // A PNG read from a file: its pixels can be let go and decoded again.
    bool rereadable_ = false;
};

// Loaded textures by file name. Emptying it drops only the cache's references: a
// sprite that still holds a texture keeps it (the outgoing scene draws during the fade).
//
// Emptying also keeps the images aside until the scene change that emptied it is over,
// so the screen being built, which empties the cache first and then loads, does not
// decode again an image the screen before it had: a load of a name put aside takes it
// back. What is put aside stays under the memory bound; the rest is let go at once.
//
// An image from outside the asset pack (an absolute path outside the asset root, or a
// file in the writable directory: captures, downloads) is refused from its PNG header
// when it is above 2048 x 2048, before a pixel is decoded.
class TextureCache {
public:
    static TextureCache& instance();

    // A phone has room for about this much of images nothing shows at the moment.
    static constexpr size_t kDefaultMemoryBound = 64u << 20;

    // Resolves `name` through the search paths; null (and a recorded miss) when missing.
    Texture* load(std::string_view name);
    // Registers a texture made in code under a name.
    void add(std::string name, Texture* texture);
    void removeAll();
    // Drops the textures nothing but the cache holds (and everything put aside).
    void removeUnused();
    void remove(std::string_view name);
    size_t size() const { return textures_.size(); }
    // Textures put aside by the last emptying, not yet loaded again nor let go.
    size_t setAsideCount() const { return setAside_.size(); }
    // Lets go of what emptying put aside (the scene change is over).
    void dropSetAside();

    void setDecodePolicy(DecodePolicy policy) { policy_ = policy; }
    DecodePolicy decodePolicy() const { return policy_; }
    // The most bytes of decoded pixels the cache may keep for images put aside.
    void setMemoryBound(size_t bytes);
    size_t memoryBound() const { return bound_; }

private:
    TextureCache();
    void trimSetAside();
    void onAfterDraw();

    bool fromOutside(const std::string& path);

    std::unordered_map<std::string, Ref<Texture>> textures_;
    std::unordered_map<std::string, Ref<Texture>> setAside_;
    DecodePolicy policy_ = DecodePolicy::Now;
    size_t bound_ = kDefaultMemoryBound;
    long long setAsideFrame_ = -1;
};

}  // namespace loom
