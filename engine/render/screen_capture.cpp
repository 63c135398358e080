#include "engine/render/screen_capture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/files/file_system.h"
#include "engine/render/render_service.h"
#include "engine/render/texture.h"

namespace loom {

ScreenCapture& ScreenCapture::instance() {
    static ScreenCapture* c = new ScreenCapture();
    return *c;
}

ScreenCapture::ScreenCapture() {
    Director::instance().addHook(FramePhase::AfterDraw, [this] { onAfterDraw(); });
}

int ScreenCapture::capture(std::string fileName, Done done) {
    std::string path = FileSystem::instance().writablePath(fileName);
    return queue(std::move(path), std::move(fileName), std::move(done));
}

int ScreenCapture::captureToPath(std::string path, Done done, std::string traceName) {
    if (traceName.empty()) traceName = path;
    return queue(std::move(path), std::move(traceName), std::move(done));
}

int ScreenCapture::queue(std::string path, std::string traceName, Done done) {
    int id = nextId_++;
    RenderService& rs = RenderService::instance();
    pending_.push_back({id, std::move(path), std::move(traceName), std::move(done), rs.drawCount()});
    rs.requestDraw();
    return id;
}

void ScreenCapture::cancel(int id) {
    std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
}

std::vector<ScreenCapture::Pending> ScreenCapture::takeDue() {
    RenderService& rs = RenderService::instance();
    bool canDraw = rs.renderer() != nullptr;
    std::vector<Pending> due;
    std::vector<Pending> waiting;
    for (Pending& p : pending_) {
        // Without a renderer no frame will ever come: fail now rather than wait for ever.
        bool ready = !canDraw || rs.drawCount() > p.drawsBefore;
        (ready ? due : waiting).push_back(std::move(p));
    }
    pending_ = std::move(waiting);
    return due;
}

void ScreenCapture::onAfterDraw() {
    if (pending_.empty()) return;
    std::vector<Pending> due = takeDue();
    if (due.empty()) return;
    Renderer* r = RenderService::instance().renderer();
    std::vector<uint8_t> pixels;
    bool read = r && r->readPixels(pixels);
    if (!r) log::warning("screen capture: nothing draws the screen");
    // Completions may queue new captures (for the next frame) or cancel others.
    for (Pending& p : due) {
        bool ok = read && writePng(p.path, pixels, r->width(), r->height());
        complete(p, ok);
    }
}

void ScreenCapture::complete(Pending& p, bool ok) {
    if (ok) {
        // A cached picture of an earlier capture under this name is stale now.
        TextureCache::instance().remove(p.path);
        TextureCache::instance().remove(p.traceName);
    }
    if (Trace::enabled()) Trace::event("capture").str("file", p.traceName).boolean("ok", ok).emit();
    if (p.done) p.done(ok, p.path);
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return false;
    // SDL only reads the pixels; the cast drops nothing but the signature's const.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    std::string part = path + ".part";
    bool ok = IMG_SavePNG(s, part.c_str()) == 0;
    SDL_FreeSurface(s);
    if (ok && std::rename(part.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::remove(part.c_str());
        log::warning("cannot write the capture %s: %s", path.c_str(), IMG_GetError());
    }
    return ok;
}

}  // namespace loom
