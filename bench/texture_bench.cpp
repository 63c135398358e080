// Decoding a full-screen image and capturing the screen, each the way the engine does
// it now beside the way it did before (SDL_image's surface, a converted surface and a
// copy; the PNG encoded inside the frame at zlib's default level), in the same run.
//
// BM_CaptureFrameCost is what the frame that asks for a photo pays in the window (the
// read-back; the PNG is encoded on a worker); BM_CaptureInFrameBefore paid the encode too.

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/worker_pool.h"
#include "engine/render/png_file.h"
#include "engine/render/screen_capture.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/texture.h"

namespace {

using namespace loom;

// A picture with the gradients and flat areas of a painted background.
std::vector<uint8_t> paintedPixels(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            bool band = ((x / 40) + (y / 60)) % 3 == 0;
            p[0] = static_cast<uint8_t>(band ? 240 : (x * 255) / w);
            p[1] = static_cast<uint8_t>(band ? 200 : (y * 255) / h);
            p[2] = static_cast<uint8_t>(((x ^ y) & 31) + 100);
            p[3] = 255;
        }
    }
    return px;
}

std::string scratch() {
    static std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path().string() + "/loom_bench_" + std::to_string(getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

const std::string& screenPng() {
    static std::string path = [] {
        std::string p = scratch() + "/screen.png";
        writePng(p, paintedPixels(640, 960), 640, 960);
        return p;
    }();
    return path;
}

void BM_DecodeScreenImageBefore(benchmark::State& state) {
    const std::string& path = screenPng();
    for (auto _ : state) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * rgba->h * 4);
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y) {
            const auto* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
            std::copy(src, src + static_cast<size_t>(rgba->w) * 4, pixels.begin() + static_cast<size_t>(y) * rgba->w * 4);
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DecodeScreenImageBefore)->Unit(benchmark::kMillisecond);

void BM_DecodeScreenImage(benchmark::State& state) {
    const std::string& path = screenPng();
    for (auto _ : state) {
        Ref<Texture> t = Ref<Texture>::adopt(Texture::fromFile(path, DecodePolicy::Now));
        benchmark::DoNotOptimize(t->pixels().data());
    }
}
BENCHMARK(BM_DecodeScreenImage)->Unit(benchmark::kMillisecond);

// What a headless load costs now: the header only.
void BM_LoadScreenImageHeaderOnly(benchmark::State& state) {
    const std::string& path = screenPng();
    for (auto _ : state) {
        Ref<Texture> t = Ref<Texture>::adopt(Texture::fromFile(path, DecodePolicy::WhenNeeded));
        benchmark::DoNotOptimize(t->width());
    }
}
BENCHMARK(BM_LoadScreenImageHeaderOnly)->Unit(benchmark::kMicrosecond);

std::unique_ptr<SdlRenderer>& renderer() {
    static std::unique_ptr<SdlRenderer> r = SdlRenderer::createHeadless();
    return r;
}

void drawSomething(SdlRenderer& r) {
    DrawList list;
    r.render(list, 0.3f);
}

void BM_CaptureInFrameBefore(benchmark::State& state) {
    SdlRenderer& r = *renderer();
    SDL_Surface* s = nullptr;
    std::string path = scratch() + "/before.png";
    std::vector<uint8_t> px;
    for (auto _ : state) {
        drawSomething(r);
        r.readPixels(px);
        s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 640, 960, 32, 640 * 4, SDL_PIXELFORMAT_RGBA32);
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
    }
}
BENCHMARK(BM_CaptureInFrameBefore)->Unit(benchmark::kMillisecond);

void BM_CaptureFrameCost(benchmark::State& state) {
    SdlRenderer& r = *renderer();
    std::string path = scratch() + "/after.png";
    std::vector<std::future<bool>> written;
    for (auto _ : state) {
        drawSomething(r);
        auto px = std::make_shared<std::vector<uint8_t>>();
        r.readPixels(*px);
        written.push_back(WorkerPool::shared().submit([px, path] { return writePng(path, *px, 640, 960); }));
        state.PauseTiming();
        // The worker's share, outside the frame.
        for (auto& w : written) w.get();
        written.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CaptureFrameCost)->Unit(benchmark::kMillisecond);

// The whole photo now: read back and encoded at the fast level (the worker's time too).
void BM_CaptureWhole(benchmark::State& state) {
    SdlRenderer& r = *renderer();
    std::string path = scratch() + "/whole.png";
    std::vector<uint8_t> px;
    for (auto _ : state) {
        drawSomething(r);
        r.readPixels(px);
        writePng(path, px, 640, 960);
    }
}
BENCHMARK(BM_CaptureWhole)->Unit(benchmark::kMillisecond);

// Frames drawn off screen with no read-back: the heap must not grow with them.
void BM_HeadlessFrameNoReadBack(benchmark::State& state) {
    SdlRenderer& r = *renderer();
    auto rss = [] {
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
            std::fclose(f);
        }
        return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
    };
    for (int i = 0; i < 30; ++i) {
        drawSomething(r);
        r.present();
    }
    double before = rss();
    int64_t frames = 0;
    for (auto _ : state) {
        drawSomething(r);
        r.present();
        ++frames;
    }
    state.counters["rss_growth_bytes_per_frame"] = frames ? (rss() - before) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_HeadlessFrameNoReadBack)->Iterations(1000);

}  // namespace
