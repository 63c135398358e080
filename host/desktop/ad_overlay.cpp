#include "host/desktop/ad_overlay.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <string>

#include "engine/core/application.h"
#include "engine/render/sdl_renderer.h"
#include "host/common/java_standin.h"

namespace loom::host {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class AdOverlay {
public:
    ~AdOverlay() {
        if (font_) TTF_CloseFont(font_);
    }

    void draw(SDL_Renderer* r, int w, int h, const JavaStandIn& java) {
        if (java.interstitialUp()) {
            fill(r, {0, 0, w, h}, {30, 30, 60, 235});
            label(r, "Interstitial ad (placeholder)", {0, 0, w, h});
            return;
        }
        if (java.bannerVisible()) {
            int height = std::clamp(java.bannerPixels(), 1, h);
            fill(r, {0, 0, w, height}, {245, 200, 40, 255});
            label(r, "Banner ad (placeholder)", {0, 0, w, height});
        }
    }

private:
    void fill(SDL_Renderer* r, SDL_Rect rect, SDL_Color c) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(r, &rect);
    }

    void label(SDL_Renderer* r, const std::string& text, SDL_Rect area) {
        if (!font_ && !triedFont_) {
            triedFont_ = true;
            if (TTF_WasInit() || TTF_Init() == 0) font_ = TTF_OpenFont(kFont, 22);
        }
        if (!font_) return;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font_, text.c_str(), SDL_Color{20, 20, 20, 255});
        if (!s) return;
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        float fit = std::min({1.0f, area.w * 0.9f / s->w, area.h * 0.8f / s->h});
        SDL_Rect dst{0, 0, static_cast<int>(s->w * fit), static_cast<int>(s->h * fit)};
        dst.x = area.x + (area.w - dst.w) / 2;
        dst.y = area.y + (area.h - dst.h) / 2;
        if (t) SDL_RenderCopy(r, t, nullptr, &dst);
        SDL_DestroyTexture(t);
        SDL_FreeSurface(s);
    }

    TTF_Font* font_ = nullptr;
    bool triedFont_ = false;
};

}  // namespace

void installAdOverlay(SdlRenderer& renderer, JavaStandIn& java) {
    auto overlay = std::make_shared<AdOverlay>();
    renderer.setWindowOverlay([overlay, &java](SDL_Renderer* r, int w, int h) { overlay->draw(r, w, h, java); });
}

}  // namespace loom::host
