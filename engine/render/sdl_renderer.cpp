/*
 * Turns a sorted draw list into SDL geometry calls on an off-screen target texture, then copies
 * that target to a window or reads it back. Both factories end in finishOpening, which makes the
 * target, and close takes down whatever was opened. In a frame, render clears the target, gathers
 * quads into one shared batch that is flushed when texture or blend changes, and lays the fade on
 * top. Uploaded textures are stored on the Texture objects themselves, tagged with a token of the
 * renderer that made them, so a later renderer can tell that they are not its own.
 */
#include "engine/render/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/exact_fit.h"
#include "engine/render/texture.h"

namespace loom {

namespace {

// What Texture::gpu points at: the SDL texture and the renderer that made it.
struct GpuCopy {
    // Null marks an upload that failed or an empty picture; the record still stays on the texture.
    SDL_Texture* texture = nullptr;
    // Weak, so it expires once the renderer drops its token, without keeping anything of the
    // renderer alive.
    std::weak_ptr<void> device;
};

// Stored as the texture's freeGpu, so the texture can release its copy without knowing SDL. The
// record itself is deleted in either case.
void freeGpuCopy(void* p) {
    auto* copy = static_cast<GpuCopy*>(p);
    // A renderer that is gone took its textures with it.
    if (copy->texture && !copy->device.expired()) SDL_DestroyTexture(copy->texture);
    delete copy;
}

SDL_BlendMode sdlBlend(Blend b) { return b == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

}  // namespace

// Quads gathered for one SDL call. All vertices in it share `texture` (null for plain colour) and
// `blend`, so both may change only right after a flush.
struct SdlRenderer::Batch {
    SDL_Texture* texture = nullptr;
    Blend blend = Blend::Normal;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    // The last texture looked up, so a run of quads of one image looks it up once.
    Texture* lastSource = nullptr;
    // Meaningful only while lastSource is set; null here means that the lookup failed and the
    // run's quads are skipped.
    SDL_Texture* lastGpu = nullptr;
};

// The token behind device_ is a single char whose value is never read: only its address and
// lifetime tell renderers apart.
SdlRenderer::SdlRenderer()
    : device_(std::make_shared<char>()),
      batch_(std::make_unique<Batch>()),
      width_(static_cast<int>(kDesignWidth)),
      height_(static_cast<int>(kDesignHeight)) {}

SdlRenderer::~SdlRenderer() { close(); }

std::unique_ptr<SdlRenderer> SdlRenderer::createHeadless(Kind preferred) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (preferred == Kind::Accelerated) {
        if (r->openHidden()) return r;
        // Logged before close, whose own SDL calls could replace the error text.
        log::info("no accelerated off-screen renderer (%s); drawing in software", SDL_GetError());
        // Clears a half-finished opening, such as a window without a renderer, so that the
        // software path starts from empty members.
        r->close();
    }
    if (r->openSoftware()) return r;
    log::error("cannot make a software renderer: %s", SDL_GetError());
    return nullptr;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window) {
    if (!window) return nullptr;
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    // ownsWindow_ stays false, so close leaves the host's window alone even when opening fails
    // here.
    r->window_ = window;
    r->showsWindow_ = true;
    r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r->renderer_) {
        r->renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (r->renderer_ && r->finishOpening()) return r;
    log::error("cannot make a renderer for the window: %s", SDL_GetError());
    return nullptr;
}

bool SdlRenderer::ensureVideo() {
    // Video that already runs belongs to someone else: ownsVideo_ stays false and close does not
    // shut it down.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Only for this start-up of video: a host that starts SDL itself picks its own driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    ownsVideo_ = ok;
    return ok;
}

bool SdlRenderer::openHidden() {
    if (!ensureVideo()) return false;
    window_ = SDL_CreateWindow("loom", 0, 0, width_, height_, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!window_) return false;
    ownsWindow_ = true;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    return renderer_ && finishOpening();
}

// Needs neither a window nor the video subsystem. The renderer draws into surface_, which
// therefore has to outlive it.
bool SdlRenderer::openSoftware() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) return false;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    return renderer_ && finishOpening();
}

bool SdlRenderer::finishOpening() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return false;
    name_ = info.name ? info.name : "unknown";
    accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    // A side reported as 0 means no limit, so the other one counts: 0 and 4096 give min 0, then
    // max 4096. Both 0 leave maxSide_ at 0, which turns the size check in textureFor off.
    maxSide_ = std::min(info.max_texture_width, info.max_texture_height);
    if (maxSide_ <= 0) maxSide_ = std::max(info.max_texture_width, info.max_texture_height);
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!target_) return false;
    // Stretched over the window as it is: nothing behind it shows through.
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    log::debug("renderer %s (%s)", name_.c_str(), accelerated_ ? "accelerated" : "software");
    return true;
}

// Takes things down in reverse order of making: target, renderer, window or surface, then video.
// Each member is nulled or reset, so a second call, as from the destructor after createHeadless
// has closed a failed attempt, does nothing more.
void SdlRenderer::close() {
    // Copies still held by textures must not reach into the renderer freed below.
    device_ = std::make_shared<char>();
    batch_->lastSource = nullptr;
    if (target_) SDL_DestroyTexture(target_);
    target_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (ownsWindow_ && window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    ownsWindow_ = false;
    if (surface_) SDL_FreeSurface(surface_);
    surface_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

SDL_Texture* SdlRenderer::textureFor(Texture* texture) {
    if (!texture || !renderer_) return nullptr;
    if (texture->gpu) {
        auto* copy = static_cast<GpuCopy*>(texture->gpu);
        // An expired token locks to null and another renderer's token differs, so both fall
        // through to a new upload. A failed copy of this renderer returns its null texture at
        // once.
        if (copy->device.lock() == device_) return copy->texture;
        if (texture->freeGpu) texture->freeGpu(texture->gpu);
        texture->gpu = nullptr;
    }
    // Attached before the checks below, so that every early return leaves a record behind and the
    // next call ends at the lookup above.
    auto* copy = new GpuCopy{nullptr, device_};
    texture->gpu = copy;
    texture->freeGpu = freeGpuCopy;
    if (texture->width() <= 0 || texture->height() <= 0) return nullptr;
    // Kept as a failed copy so the upload is not tried again every frame; the decoded
    // pixels go (a picture the device cannot take may be hundreds of megabytes).
    if (maxSide_ > 0 && (texture->width() > maxSide_ || texture->height() > maxSide_)) {
        log::warning("cannot upload texture %s: %d x %d is above the device's %d", texture->source().c_str(),
                     texture->width(), texture->height(), maxSide_);
        texture->releasePixels();
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, texture->width(),
                                       texture->height());
    if (!t) {
        log::warning("cannot upload texture %s: %s", texture->source().c_str(), SDL_GetError());
        texture->releasePixels();
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, texture->pixels().data(), texture->width() * 4);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    copy->texture = t;
    return t;
}

void SdlRenderer::render(const DrawList& list, float darkness) {
    if (!renderer_) return;
    SDL_SetRenderTarget(renderer_, target_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    drawQuads(list);
    drawFade(darkness);
}

void SdlRenderer::drawQuads(const DrawList& list) {
    Batch& b = *batch_;
    // Forgotten for each list: between frames a texture may be freed and another made at the same
    // address, or its copy replaced.
    b.lastSource = nullptr;
    for (const Quad& q : list.quads()) {
        SDL_Texture* gpu = nullptr;
        if (q.texture) {
            if (q.texture != b.lastSource) {
                b.lastSource = q.texture;
                b.lastGpu = textureFor(q.texture);
            }
            gpu = b.lastGpu;
            // Skipped before the batch is compared, so a quad that cannot be drawn does not split
            // the run around it.
            if (!gpu) continue;
        }
        // Quads in a row with one texture and one blend go to SDL as one call.
        if (gpu != b.texture || q.blend != b.blend) {
            // Must come before the new state is set, since the waiting vertices belong to the old
            // one. Order is kept, never regrouped: textures A, A, B, A make three calls.
            flush();
            b.texture = gpu;
            b.blend = q.blend;
        }
        appendQuad(q);
    }
    flush();
}

void SdlRenderer::appendQuad(const Quad& q) {
    Batch& b = *batch_;
    const float sx = static_cast<float>(width_) / kDesignWidth;
    const float sy = static_cast<float>(height_) / kDesignHeight;
    // Texture corners in the quad's corner order (bottom-left first; rows run top down).
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (q.texture) {
        auto tw = static_cast<float>(q.texture->width());
        auto th = static_cast<float>(q.texture->height());
        // Source pixels become fractions of the texture: 50 to 100 of a width of 200 gives 0.25 to
        // 0.5.
        u0 = q.source.minX() / tw;
        u1 = q.source.maxX() / tw;
        v0 = q.source.minY() / th;
        v1 = q.source.maxY() / th;
    }
    const SDL_FPoint uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    const SDL_Color c{q.color.r, q.color.g, q.color.b, q.color.a};
    // Indices count from the start of the whole batch, not of the quad.
    int base = static_cast<int>(b.vertices.size());
    for (int k = 0; k < 4; ++k) {
        // Design y runs up and SDL's runs down, so y = 0 lands on the target's bottom edge.
        b.vertices.push_back({{q.corners[k].x * sx, (kDesignHeight - q.corners[k].y) * sy}, c, uv[k]});
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2; the second quad of a batch
    // gets 4, 5, 6, 4, 6, 7.
    for (int k : {0, 1, 2, 0, 2, 3}) b.indices.push_back(base + k);
}

void SdlRenderer::flush() {
    Batch& b = *batch_;
    if (!b.vertices.empty()) {
        if (b.texture) {
            // SDL takes the blend from the texture when there is one and from the renderer
            // otherwise. It is set at every flush because one texture may be drawn with both
            // blends.
            SDL_SetTextureBlendMode(b.texture, sdlBlend(b.blend));
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(b.blend));
        }
        SDL_RenderGeometry(renderer_, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()),
                           b.indices.data(), static_cast<int>(b.indices.size()));
    }
    // Clearing keeps the capacity, so later batches reuse the memory.
    b.vertices.clear();
    b.indices.clear();
}

void SdlRenderer::drawFade(float darkness) {
    if (darkness <= 0.0f) return;
    // Rounded to the nearest step: 0.5 gives 127.5 and so alpha 128. Values above 1 are capped, as
    // they would not fit the byte.
    auto a = static_cast<Uint8>(std::lround(std::min(darkness, 1.0f) * 255.0f));
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, a);
    SDL_RenderFillRect(renderer_, nullptr);
}

void SdlRenderer::present() {
    if (!renderer_) return;
    if (!showsWindow_) {
        // Nothing swaps the buffers off screen: without a flush the GL driver queues
        // every frame's work and the heap grows with each frame drawn.
        SDL_RenderFlush(renderer_);
        if (accelerated_) {
            using GlFlush = void (*)();
            static auto glFlush = reinterpret_cast<GlFlush>(SDL_GL_GetProcAddress("glFlush"));
            if (glFlush) glFlush();
        }
        return;
    }
    // The window stays the render target after this; render, readPixels and finish each set
    // target_ again before they work.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The picture keeps its 2:3 shape, centred; the clear above leaves the bars black.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    Letterbox box = Letterbox::fit(w, h);
    SDL_Rect dst{box.x, box.y, box.width, box.height};
    SDL_RenderCopy(renderer_, target_, nullptr, &dst);
    // Comes after the copy and before the swap, so the overlay lies on top of the picture and bars
    // but never gets into target_ or a capture.
    if (overlay_) overlay_(renderer_, w, h);
    SDL_RenderPresent(renderer_);
}

bool SdlRenderer::readPixels(std::vector<uint8_t>& rgba) {
    if (!renderer_) return false;
    // Sized before the read, so after a failure the buffer has its full length but no usable
    // picture; callers go by the result.
    rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    SDL_SetRenderTarget(renderer_, target_);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width_ * 4) != 0) {
        log::warning("cannot read the frame back: %s", SDL_GetError());
        return false;
    }
    return true;
}

void SdlRenderer::finish() {
    if (!renderer_) return;
    // Reading a pixel waits for the GPU to finish what was queued.
    Uint8 pixel[4];
    // One pixel is enough to force the wait; its value and the result of the read are ignored.
    SDL_Rect one{0, 0, 1, 1};
    SDL_SetRenderTarget(renderer_, target_);
    SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_RGBA32, pixel, 4);
}

}  // namespace loom
