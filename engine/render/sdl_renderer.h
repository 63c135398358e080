#pragma once
// The SDL2 backend: draws into a design-sized target texture with SDL's render API
// (OpenGL where it can be had, SDL's software renderer otherwise) and stretches the
// target over the window on present, at the largest 2:3 size that fits, centred.
//
// Headless runs make a hidden window on the "offscreen" video driver, which gives a GL
// renderer through Mesa's EGL; when that fails they draw in software on a surface.
// Hosts drop the renderer (RenderService::setRenderer(nullptr)) before SDL_Quit.

#include <functional>
#include <memory>
#include <vector>

#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;
struct SDL_Surface;

namespace loom {

class Texture;

class SdlRenderer : public Renderer {
public:
    enum class Kind { Accelerated, Software };

    // No window to show: a hidden window with an accelerated renderer, else software on
    // a surface (also when `preferred` asks for it). Null only when neither can be made.
    static std::unique_ptr<SdlRenderer> createHeadless(Kind preferred = Kind::Accelerated);
    // Draws for a window the host owns; present() shows the target on it.
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void render(const DrawList& list, float darkness) override;
    void present() override;
    bool readPixels(std::vector<uint8_t>& rgba) override;
    void finish() override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::string name() const override { return name_; }

    bool accelerated() const { return accelerated_; }
    // The largest texture side the device takes; 0 when it sets no limit.
    int maxTextureSide() const { return maxSide_; }
    // Drawn on the window after the letterboxed frame, in window pixels (the host's own
    // layer: the ads' placeholders).
    using WindowOverlay = std::function<void(SDL_Renderer* renderer, int windowWidth, int windowHeight)>;
    void setWindowOverlay(WindowOverlay overlay) { overlay_ = std::move(overlay); }
    // For code that draws beside the engine (the benchmark's bare-SDL baseline).
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Texture* sdlTarget() const { return target_; }
    // The GPU copy of `texture` for this renderer, uploaded on first use; null when it
    // cannot be made (the quad then draws nothing).
    SDL_Texture* textureFor(Texture* texture);

private:
    struct Batch;

    SdlRenderer();
    bool openHidden();
    bool openSoftware();
    bool finishOpening();
    bool ensureVideo();
    void close();
    void drawQuads(const DrawList& list);
    void appendQuad(const Quad& q);
    void flush();
    void drawFade(float darkness);

    SDL_Window* window_ = nullptr;
    bool ownsWindow_ = false;
    bool showsWindow_ = false;
    bool ownsVideo_ = false;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* target_ = nullptr;
    // Marks this renderer's GPU copies: a copy made by a renderer that is gone (or by
    // another one) is replaced, never used.
    std::shared_ptr<void> device_;
    std::unique_ptr<Batch> batch_;
    int width_;
    int height_;
    bool accelerated_ = false;
    int maxSide_ = 0;
    std::string name_;
    WindowOverlay overlay_;
};

}  // namespace loom
