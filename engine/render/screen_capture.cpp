#include "engine/render/screen_capture.h"

#include <cstdio>

#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/worker_pool.h"
#include "engine/files/file_system.h"
#include "engine/render/png_file.h"
#include "engine/render/render_service.h"
#include "engine/render/texture.h"

namespace loom {

namespace {

// Writes `path` + ".part" and renames it into place unless the capture was cancelled
// meanwhile; runs on a worker.
bool writeWhole(const std::string& path, const uint8_t* rgba, int width, int height, const std::atomic<bool>* cancelled) {
    std::string part = path + ".part";
    std::string error;
    bool ok = png::encode(part, rgba, width, height, png::kFastLevel, &error);
    if (ok && cancelled && cancelled->load()) {
        std::remove(part.c_str());
        return false;
    }
    if (ok && std::rename(part.c_str(), path.c_str()) != 0) {
        ok = false;
        error = "cannot rename the picture into place";
    }
    if (!ok) {
        std::remove(part.c_str());
        log::warning("cannot write the capture %s: %s", path.c_str(), error.c_str());
    }
    return ok;
}

}  // namespace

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
    std::erase_if(encoding_, [id](Encoding& e) {
        if (e.capture.id != id) return false;
        e.cancelled->store(true);
        return true;
    });
}

void ScreenCapture::cancelAll() {
    pending_.clear();
    for (Encoding& e : encoding_) e.cancelled->store(true);
    encoding_.clear();
}

std::vector<ScreenCapture::Pending> ScreenCapture::takeDue() {
    RenderService& rs = RenderService::instance();
    bool canDraw = rs.canDraw();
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
    // Pictures of earlier frames complete first, in their order.
    if (!encoding_.empty()) completeWritten(false);
    if (pending_.empty()) return;
    std::vector<Pending> due = takeDue();
    if (due.empty()) return;
    Renderer* r = RenderService::instance().renderer();
    auto pixels = std::make_shared<std::vector<uint8_t>>();
    bool read = r && r->readPixels(*pixels);
    if (!r) log::warning("screen capture: nothing draws the screen");
    for (Pending& p : due) {
        if (read) {
            startEncoding(std::move(p), pixels, r->width(), r->height());
        } else {
            complete(p, false);
        }
    }
    if (inDrawFrame_) completeWritten(true);
}

void ScreenCapture::startEncoding(Pending p, std::shared_ptr<const std::vector<uint8_t>> pixels, int width,
                                  int height) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::string path = p.path;
    // The job holds the pixels and the flag: both outlive a cancel.
    auto written = WorkerPool::shared().submit([path, pixels, width, height, cancelled] {
        return pixels->size() >= static_cast<size_t>(width) * height * 4 &&
               writeWhole(path, pixels->data(), width, height, cancelled.get());
    });
    encoding_.push_back({std::move(p), std::move(cancelled), std::move(written), Clock::frame()});
}

void ScreenCapture::completeWritten(bool all) {
    // Completions may queue new captures or cancel others: take each one out first.
    while (!encoding_.empty()) {
        Encoding& first = encoding_.front();
        // The frame after the draw: by then (33 ms later) the worker is done, and when it
        // is not the frame waits, so a replay of the same input completes alike.
        if (!all && first.drawFrame >= Clock::frame()) return;
        bool ok = first.written.get();
        Pending p = std::move(first.capture);
        encoding_.erase(encoding_.begin());
        complete(p, ok);
    }
}

void ScreenCapture::finishEncoding() { completeWritten(true); }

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
    return writeWhole(path, rgba.data(), width, height, nullptr);
}

}  // namespace loom
