// One 640 x 960 frame of 200 rotated, half-transparent 100 x 100 sprites, drawn through
// the engine (scene graph, RenderService, SdlRenderer) and the same quads drawn with bare
// SDL calls on the same renderer, in the same run. Both end by waiting for the GPU
// (reading one pixel back), so each figure is a whole frame.
//
// Bounds the engine must keep: under 5 ms a frame, and at most 1.2 times the bare frame
// (the "ratio" counter of BM_RenderEngineOverBare).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/render/render_service.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace {

using namespace loom;

constexpr int kSprites = 200;
constexpr float kSide = 100.0f;
constexpr float kPi = 3.14159265f;

struct Placement {
    Vec2 at;
    float degrees;
};

std::vector<Placement> placements() {
    std::vector<Placement> out;
    for (int i = 0; i < kSprites; ++i) {
        out.push_back({{static_cast<float>((i * 97) % 560 + 40), static_cast<float>((i * 61) % 880 + 40)},
                       static_cast<float>((i * 37) % 360)});
    }
    return out;
}

// A soft-edged disc: opaque in the middle, half transparent around it, clear corners.
Texture* discTexture() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kSide * kSide * 4));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            float r = std::hypot(x - 49.5f, y - 49.5f);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * 100 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 2);
            p[1] = static_cast<uint8_t>(y * 2);
            p[2] = 200;
            p[3] = r < 30 ? 255 : (r < 50 ? 128 : 0);
        }
    }
    return new Texture(100, 100, std::move(rgba), "disc");
}

struct Bench {
    std::shared_ptr<SdlRenderer> renderer;
    Ref<Texture> texture;
    Ref<Scene> scene;
    std::vector<Placement> where = placements();
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;

    static Bench& get() {
        static Bench* b = new Bench();
        return *b;
    }

    Bench() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SDL_Init(SDL_INIT_VIDEO);
        renderer = SdlRenderer::createHeadless(SdlRenderer::Kind::Accelerated);
        RenderService::instance().setRenderer(renderer);
        texture = Ref<Texture>::adopt(discTexture());
        scene = Ref<Scene>::adopt(new Scene());
        for (const Placement& p : where) {
            Sprite* s = Sprite::createWithTexture(texture.get());
            s->setPosition(p.at);
            s->setRotation(p.degrees);
            s->setOpacity(128);
            scene->addChild(s);
        }
        Director::instance().runFirstScene(scene.get());
    }

    void engineFrame() {
        RenderService::instance().drawNow();
        renderer->finish();
    }

    // What a hand-written SDL program would do for the same picture.
    void bareFrame() {
        SDL_Renderer* r = renderer->sdlRenderer();
        SDL_Texture* t = renderer->textureFor(texture.get());
        SDL_SetRenderTarget(r, renderer->sdlTarget());
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        vertices.clear();
        indices.clear();
        const SDL_FPoint uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const SDL_FPoint corner[4] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
        for (const Placement& p : where) {
            float c = std::cos(p.degrees * kPi / 180), s = std::sin(p.degrees * kPi / 180);
            int base = static_cast<int>(vertices.size());
            for (int k = 0; k < 4; ++k) {
                float x = p.at.x + c * corner[k].x + s * corner[k].y;
                float y = p.at.y - s * corner[k].x + c * corner[k].y;
                vertices.push_back({{x, 960 - y}, {255, 255, 255, 128}, uv[k]});
            }
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
        }
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(r, t, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        renderer->finish();
    }
};

void BM_RenderEngineFrame(benchmark::State& state) {
    Bench& b = Bench::get();
    for (auto _ : state) b.engineFrame();
    state.SetLabel(b.renderer->name());
}
BENCHMARK(BM_RenderEngineFrame)->Unit(benchmark::kMillisecond);

void BM_RenderBareSdlFrame(benchmark::State& state) {
    Bench& b = Bench::get();
    for (auto _ : state) b.bareFrame();
    state.SetLabel(b.renderer->name());
}
BENCHMARK(BM_RenderBareSdlFrame)->Unit(benchmark::kMillisecond);

// Both in turn, so a busy machine slows both alike; the ratio is the engine's overhead.
void BM_RenderEngineOverBare(benchmark::State& state) {
    Bench& b = Bench::get();
    using Clock = std::chrono::steady_clock;
    double engine = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        b.engineFrame();
        auto t1 = Clock::now();
        b.bareFrame();
        auto t2 = Clock::now();
        engine += std::chrono::duration<double, std::milli>(t1 - t0).count();
        bare += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    auto n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? engine / bare : 0;
    state.SetLabel(b.renderer->name());
}
BENCHMARK(BM_RenderEngineOverBare)->Unit(benchmark::kMillisecond);

}  // namespace
