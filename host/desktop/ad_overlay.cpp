#include "host/desktop/ad_overlay.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/exact_fit.h"
#include "engine/render/render_service.h"
#include "engine/render/sdl_renderer.h"
#include "host/common/java_standin.h"
#include "host/desktop/link_opener.h"

namespace loom::host {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class AdOverlay {
public:
    ~AdOverlay() {
        if (font_) TTF_CloseFont(font_);
    }

    void draw(SDL_Renderer* r, int w, int h, const JavaStandIn& java, const LinkOpener& links) {
        Letterbox box = Letterbox::fit(w, h);
        // Text sizes follow the picture: what reads on a phone reads here.
        auto points = [&box](int designPoints) {
            // Scales with the picture's height, with a floor of 8: at half the design height, 40
            // points become 20 and 14 would become 8 rather than 7.
            return std::max(8, static_cast<int>(std::lround(designPoints * box.height / kDesignHeight)));
        };
        if (java.interstitialUp()) {
            // Covers the whole window, bars included, whereas the text below is placed within the
            // picture.
            fill(r, {0, 0, w, h}, {30, 30, 60, 235});
            SDL_Rect top{box.x, box.y + box.height * 2 / 5, box.width, box.height / 10};
            SDL_Rect under{box.x, top.y + top.h, box.width, box.height / 14};
            label(r, "Interstitial ad (placeholder)", top, points(40), {250, 250, 255, 255});
            label(r, "It closes by itself in a moment", under, points(28), {200, 210, 240, 255});
        } else if (java.bannerVisible()) {
            // The strip the scene freed; a scene that freed none is covered, as a phone's would be.
            float share = bannerShareOf(RenderService::instance().shownScene());
            // A share of 0.1 in a picture 960 pixels high gives a strip of 96. A share of 0 means
            // that no layer was shrunk, and the height then comes from 80 design points, the same
            // sum the window uses for the height it reports.
            int strip = share > 0.0f ? static_cast<int>(std::lround(share * box.height))
                                     : static_cast<int>(std::lround(80.0 * box.height / kDesignHeight));
            strip = std::clamp(strip, 1, box.height);
            SDL_Rect banner{box.x, box.y, box.width, strip};
            fill(r, banner, {245, 200, 40, 255});
            label(r, "Banner ad (placeholder)", banner, points(30), {20, 20, 20, 255});
        }
        std::string note = links.note(SDL_GetTicks64());
        if (!note.empty()) {
            SDL_Rect strip{box.x, box.y + box.height - box.height / 12, box.width, box.height / 12};
            fill(r, strip, {20, 20, 20, 220});
            label(r, note, strip, points(26), {255, 255, 255, 255});
        }
    }

private:
    void fill(SDL_Renderer* r, SDL_Rect rect, SDL_Color c) {
        // Without blending the alpha values would have no effect, and the interstitial and the
        // note would hide the picture completely.
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(r, &rect);
    }

    // Holds one size at a time, so a returned font is valid only until a call with another size
    // closes it. Starting SDL_ttf is tried once; if that fails, every call returns null and label
    // draws no text.
    TTF_Font* fontOf(int size) {
        if (font_ && fontSize_ == size) return font_;
        if (!triedTtf_) {
            triedTtf_ = true;
            ttfUp_ = TTF_WasInit() || TTF_Init() == 0;
        }
        if (!ttfUp_) return nullptr;
        if (font_) TTF_CloseFont(font_);
        font_ = TTF_OpenFont(kFont, size);
        fontSize_ = size;
        return font_;
    }

    void label(SDL_Renderer* r, const std::string& text, SDL_Rect area, int size, SDL_Color colour) {
        TTF_Font* font = fontOf(size);
        if (!font) return;
        SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
        if (!s) return;
        SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
        // Shrinks text to fit but never enlarges it. Text 460 by 50 in an area 400 by 96 gives
        // 368/460 = 0.8 for the width and more than 1 for the height, so it is drawn at 368 by 40.
        float fit = std::min({1.0f, area.w * 0.92f / s->w, area.h * 0.9f / s->h});
        SDL_Rect dst{0, 0, static_cast<int>(s->w * fit), static_cast<int>(s->h * fit)};
        dst.x = area.x + (area.w - dst.w) / 2;
        dst.y = area.y + (area.h - dst.h) / 2;
        if (t) SDL_RenderCopy(r, t, nullptr, &dst);
        SDL_DestroyTexture(t);
        SDL_FreeSurface(s);
    }

    TTF_Font* font_ = nullptr;
    int fontSize_ = 0;
    bool triedTtf_ = false;
    bool ttfUp_ = false;
};

}  // namespace

float bannerShareOf(const Node* scene) {
    if (!scene) return 0.0f;
    float share = 0.0f;
    for (const Node* layer : scene->children()) {
        float sy = layer->scaleY();
        // With the anchor at the bottom edge, a layer scaled to 0.9 leaves the top 0.1 free. Where
        // several layers qualify, the largest gap wins.
        if (layer->anchor().y == 0.0f && sy > 0.0f && sy < 1.0f) share = std::max(share, 1.0f - sy);
    }
    return share;
}

void installAdOverlay(SdlRenderer& renderer, JavaStandIn& java, const LinkOpener& links) {
    auto overlay = std::make_shared<AdOverlay>();
    renderer.setWindowOverlay(
        [overlay, &java, &links](SDL_Renderer* r, int w, int h) { overlay->draw(r, w, h, java, links); });
}

}  // namespace loom::host
