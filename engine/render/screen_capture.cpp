#include "engine/render/screen_capture.h"

#include <chrono>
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

// Encodes the picture into `part` unless the capture is cancelled by the time it is
// written; runs on a worker. The main thread renames it into place when it completes the
// capture, so a capture cancelled at any moment never leaves a file under its name.
bool writePart(const std::string& part, const uint8_t* rgba, int width, int height, const std::atomic<bool>* cancelled) {
    std::string error;
    bool ok = png::encode(part, rgba, width, height, png::kFastLevel, &error);
    if (ok && cancelled && cancelled->load()) {
        std::remove(part.c_str());
        return false;
    }
    if (!ok) {
        std::remove(part.c_str());
        log::warning("cannot write the capture %s: %s", part.c_str(), error.c_str());
    }
    return ok;
}

bool moveIntoPlace(const std::string& part, const std::string& path) {
    if (std::rename(part.c_str(), path.c_str()) == 0) return true;
    std::remove(part.c_str());
    log::warning("cannot write the capture %s: cannot rename the picture into place", path.c_str());
    return false;
}

// Each capture writes its own temporary file: a cancelled one being cleared away never
// touches the next capture under the same name.
std::string partPath(const std::string& path, int id) { return path + "." + std::to_string(id) + ".part"; }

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
    for (auto it = encoding_.begin(); it != encoding_.end(); ++it) {
        if (it->capture.id != id) continue;
        drop(std::move(*it));
        encoding_.erase(it);
        break;
    }
}

void ScreenCapture::cancelAll() {
    pending_.clear();
    for (Encoding& e : encoding_) drop(std::move(e));
    encoding_.clear();
}

void ScreenCapture::drop(Encoding e) {
    e.cancelled->store(true);
    dropped_.push_back({std::move(e.written), partPath(e.capture.path, e.capture.id)});
}

void ScreenCapture::clearDropped(bool wait) {
    // A worker that finished before it saw the cancel left its temporary file behind.
    std::erase_if(dropped_, [wait](Dropped& d) {
        if (!wait && d.written.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        if (d.written.get()) std::remove(d.part.c_str());
        return true;
    });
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
    if (!dropped_.empty()) clearDropped(false);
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
    std::string part = partPath(p.path, p.id);
    // The job holds the pixels and the flag: both outlive a cancel.
    auto written = WorkerPool::shared().submit([part, pixels, width, height, cancelled] {
        return pixels->size() >= static_cast<size_t>(width) * height * 4 &&
               writePart(part, pixels->data(), width, height, cancelled.get());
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
        if (ok) ok = moveIntoPlace(partPath(p.path, p.id), p.path);
        complete(p, ok);
    }
}

void ScreenCapture::finishEncoding() {
    completeWritten(true);
    clearDropped(true);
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
    std::string part = path + ".part";
    return writePart(part, rgba.data(), width, height, nullptr) && moveIntoPlace(part, path);
}

}  // namespace loom
