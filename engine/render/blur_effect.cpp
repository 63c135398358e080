/*
 * Blurs chosen subtrees of a scene while the frame's draw list is collected. collectWithBlur sends
 * walk through the scene; at a node with an effect, drawBlurred renders the subtree alone, capture
 * recovers its colour and transparency, blurPixels spreads them, and one textured quad enters the
 * list. The effects sit in one table keyed by node, which the attach, lookup and detach functions
 * share. These passes overwrite the renderer's picture, so the frame itself has to be rendered
 * after collecting, while `keep` still holds the textures.
 */
#include "engine/render/blur_effect.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace loom {

namespace {

// More taps than this would only cost time: the mean of 64 is already flat.
constexpr int kMostTaps = 64;

// The map never moves its elements, so a pointer to `effect` survives other insertions and
// erasures; it dangles once this entry is erased.
struct Entry {
    Weak<Node> node;
    BlurEffect effect;
};

// By address; the weak handle tells a living node from a dead one at the same address.
std::unordered_map<const Node*, Entry>& effects() {
    static std::unordered_map<const Node*, Entry> table;
    return table;
}

// Rounds to a whole number of taps from 1 to kMostTaps: 6.6 gives 7, 0 gives 1, 200 gives 64. NaN
// and infinity have to be caught first, as lround has no usable result for them.
int tapCount(float samples) {
    if (!std::isfinite(samples)) return 1;
    return static_cast<int>(std::clamp(std::lround(samples), 1L, static_cast<long>(kMostTaps)));
}

// A rectangle of target pixels, rows counted from the top.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

struct Pass {
    Renderer& renderer;
    DrawList& out;
    std::vector<Ref<Texture>>& keep;
    float sx;  // target pixels per design point
    float sy;
};

}  // namespace

// Stores the value as given; range limits are applied where it is used, so uniform() returns
// exactly what was set.
bool BlurEffect::setUniform(std::string_view name, float value) {
    if (name == "blurRadius") {
        radius = value;
    } else if (name == "sampleNum") {
        samples = value;
    } else {
        return false;
    }
    return true;
}

bool BlurEffect::setUniform(std::string_view name, Size value) {
    if (name != "resolution") return false;
    resolution = value;
    return true;
}

std::optional<float> BlurEffect::uniform(std::string_view name) const {
    if (name == "blurRadius") return radius;
    if (name == "sampleNum") return samples;
    return std::nullopt;
}

BlurEffect* attachBlurEffect(Node* node) {
    if (!node) return nullptr;
    Entry& e = effects()[node];
    // A new entry and one left by a dead node at this address both lack a living node, so both
    // start from the defaults. A living node keeps the values it already has.
    if (!e.node.get()) e = Entry{Weak<Node>(node), BlurEffect{}};
    return &e.effect;
}

BlurEffect* blurEffectOf(const Node* node) {
    auto& table = effects();
    auto it = table.find(node);
    if (it == table.end()) return nullptr;
    // The address may have belonged to a node since destroyed; dropping its entry here keeps a new
    // node at that address from inheriting the blur.
    if (!it->second.node.get()) {
        table.erase(it);
        return nullptr;
    }
    return &it->second.effect;
}

void detachBlurEffect(Node* node) { effects().erase(node); }

bool anyBlurEffect() {
    auto& table = effects();
    if (table.empty()) return false;
    // Dead nodes are swept out first, so leftovers alone cannot keep the slower blur path switched
    // on.
    std::erase_if(table, [](const auto& item) { return !item.second.node.get(); });
    return !table.empty();
}

void detachAllBlurEffects() { effects().clear(); }

namespace {

// One axis of the blur. `src` and `dst` must be different buffers of equal size, since later
// pixels still read their unblurred neighbours, and `offsets` must not be empty, since its size is
// the divisor.
void boxPass(const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, int w, int h, const std::vector<int>& offsets,
             bool alongRows) {
    const int taps = static_cast<int>(offsets.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int o : offsets) {
                int tx = alongRows ? x + o : x;
                int ty = alongRows ? y : y + o;
                if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
                const uint8_t* p = &src[(static_cast<size_t>(ty) * w + tx) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += p[c];
            }
            uint8_t* q = &dst[(static_cast<size_t>(y) * w + x) * 4];
            // Divides by all taps, including those skipped outside the image, which is what makes
            // the outside count as transparent. Half the divisor is added to round: one tap of 255
            // among 7 gives (255 + 3) / 7 = 36.
            for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>((sum[c] + taps / 2) / taps);
        }
    }
}

}  // namespace

void blurPixels(std::vector<uint8_t>& rgba, int width, int height, float spacing, int taps) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return;
    taps = std::clamp(taps, 1, kMostTaps);
    // One tap, or a spacing that is zero, negative or NaN, leaves the image as it is.
    if (taps == 1 || !(spacing > 0.0f)) return;
    // Beyond the image every tap but the middle one lands outside.
    float most = static_cast<float>(std::max(width, height));
    std::vector<int> offsets;
    for (int k = 0; k < taps; ++k) {
        // Centres the taps on the pixel: 7 taps 1 apart give -3 to 3. An even count has no middle
        // tap, and lround rounds halves away from zero, so 4 taps 1 apart give -2, -1, 1, 2.
        float at = (static_cast<float>(k) - static_cast<float>(taps - 1) * 0.5f) * std::min(spacing, most);
        offsets.push_back(static_cast<int>(std::lround(std::clamp(at, -most, most))));
    }
    std::vector<uint8_t> across(rgba.size());
    boxPass(rgba, across, width, height, offsets, true);
    boxPass(across, rgba, width, height, offsets, false);
}

namespace {

// The target pixels the subtree covers, widened by how far the blur spreads.
PixelBox regionOf(const DrawList& sub, const BlurEffect& fx, const Pass& pass) {
    // Starts inside out so that the first corner sets all four limits.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Quad& q : sub.quads()) {
        for (const Vec2& c : q.corners) {
            x0 = std::min(x0, c.x * pass.sx);
            x1 = std::max(x1, c.x * pass.sx);
            // Design y points up and target rows count down, hence the flip.
            y0 = std::min(y0, (kDesignHeight - c.y) * pass.sy);
            y1 = std::max(y1, (kDesignHeight - c.y) * pass.sy);
        }
    }
    const auto w = static_cast<float>(pass.renderer.width());
    const auto h = static_cast<float>(pass.renderer.height());
    // Distance of the outermost tap from the centre: 7 taps with radius 1 widen the box by 3
    // pixels on each side.
    float spread = static_cast<float>(tapCount(fx.samples) - 1) * 0.5f * std::fabs(fx.radius);
    spread = std::isfinite(spread) ? std::min(spread, std::max(w, h)) : 0.0f;
    // Rounds outwards to whole pixels, then cuts to the target, because capture indexes the
    // read-back frame with this box unchecked.
    x0 = std::max(0.0f, std::floor(x0 - spread));
    y0 = std::max(0.0f, std::floor(y0 - spread));
    x1 = std::min(w, std::ceil(x1 + spread));
    y1 = std::min(h, std::ceil(y1 + spread));
    // Also turns away infinite limits left when there were no corners, before they reach the
    // integer casts.
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// The inverse of regionOf's mapping, from target pixels back to design points. White leaves a
// texture's colours untouched, and without a texture it makes the white backdrop capture needs.
Quad boxQuad(const PixelBox& box, const Pass& pass) {
    float left = static_cast<float>(box.x) / pass.sx;
    float right = static_cast<float>(box.x + box.w) / pass.sx;
    float top = kDesignHeight - static_cast<float>(box.y) / pass.sy;
    float bottom = kDesignHeight - static_cast<float>(box.y + box.h) / pass.sy;
    Quad q;
    q.corners[0] = {left, bottom};
    q.corners[1] = {right, bottom};
    q.corners[2] = {right, top};
    q.corners[3] = {left, top};
    q.color = {255, 255, 255, 255};
    return q;
}

// The subtree's pixels in `box`, premultiplied. The target is always cleared to opaque
// black, so the subtree is drawn twice, over black and over white: what the white
// lifts tells how transparent each pixel is.
bool capture(const DrawList& sub, const PixelBox& box, const Pass& pass, std::vector<uint8_t>& out) {
    Renderer& r = pass.renderer;
    std::vector<uint8_t> onBlack, onWhite;
    // Darkness 0 keeps a scene fade out of the captured pixels; it would otherwise be applied
    // again with the whole frame.
    r.render(sub, 0.0f);
    if (!r.readPixels(onBlack)) return false;
    DrawList white;
    // The backdrop has to stay first. This list must not be sorted, or subtree quads with a
    // negative global z would fall behind the white.
    white.add(boxQuad(box, pass));
    for (const Quad& q : sub.quads()) white.add(q);
    r.render(white, 0.0f);
    if (!r.readPixels(onWhite)) return false;
    const size_t need = static_cast<size_t>(r.width()) * r.height() * 4;
    if (onBlack.size() < need || onWhite.size() < need) return false;
    out.assign(static_cast<size_t>(box.w) * box.h * 4, 0);
    for (int row = 0; row < box.h; ++row) {
        for (int col = 0; col < box.w; ++col) {
            size_t at = (static_cast<size_t>(box.y + row) * r.width() + box.x + col) * 4;
            const uint8_t* b = &onBlack[at];
            const uint8_t* w = &onWhite[at];
            // Half-transparent red reads (128, 0, 0) over black and (255, 127, 127) over white:
            // the mean lift is 127, so alpha is 128.
            int lift = ((w[0] - b[0]) + (w[1] - b[1]) + (w[2] - b[2])) / 3;
            int alpha = 255 - std::clamp(lift, 0, 255);
            uint8_t* p = &out[(static_cast<size_t>(row) * box.w + col) * 4];
            // Over black the colour is already premultiplied; the cap keeps each channel within
            // alpha, as premultiplied pixels require.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min<int>(b[c], alpha));
            p[3] = static_cast<uint8_t>(alpha);
        }
    }
    return true;
}

// Textures hold straight (not premultiplied) colour.
Texture* straightTexture(std::vector<uint8_t> premultiplied, int w, int h) {
    for (size_t i = 0; i + 3 < premultiplied.size(); i += 4) {
        int a = premultiplied[i + 3];
        for (int c = 0; c < 3; ++c) {
            int v = a == 0 ? 0 : (premultiplied[i + c] * 255 + a / 2) / a;
            premultiplied[i + c] = static_cast<uint8_t>(std::min(v, 255));
        }
    }
    return new Texture(w, h, std::move(premultiplied), "blur pass");
}

void drawBlurred(Node* n, const Affine& parentWorld, float parentOpacity, const BlurEffect& fx, Pass& pass) {
    DrawList sub;
    // Takes the parent's transform and opacity because visit applies the node's own. The opacity
    // is thereby in the captured pixels, so the final quad stays plain white.
    n->visit(sub, parentWorld, parentOpacity);
    if (sub.size() == 0) return;
    // capture draws the quads in the order they stand, so global z has to be settled within the
    // subtree first.
    sub.sort();
    PixelBox box = regionOf(sub, fx, pass);
    if (box.empty()) return;  // wholly off the target: nothing would show
    std::vector<uint8_t> pixels;
    if (!capture(sub, box, pass, pixels)) {
        log::debug("blur: the %s renderer cannot read back; drawn unblurred", pass.renderer.name().c_str());
        for (const Quad& q : sub.quads()) pass.out.add(q);
        return;
    }
    blurPixels(pixels, box.w, box.h, fx.radius, tapCount(fx.samples));
    Texture* t = straightTexture(std::move(pixels), box.w, box.h);
    // The quad carries only a raw pointer; this reference keeps the texture alive until the list
    // is drawn.
    pass.keep.push_back(Ref<Texture>::adopt(t));
    Quad q = boxQuad(box, pass);
    q.texture = t;
    q.source = {0.0f, 0.0f, static_cast<float>(box.w), static_cast<float>(box.h)};
    // The subtree is now one quad, so its descendants' global z no longer places them among the
    // rest of the scene.
    q.globalZ = n->globalZOrder();
    pass.out.add(q);
}

// Node::visit, stopping at nodes with an effect.
void walk(Node* n, const Affine& parentWorld, float parentOpacity, Pass& pass) {
    if (!n->isVisible()) return;
    if (const BlurEffect* fx = blurEffectOf(n)) {
        drawBlurred(n, parentWorld, parentOpacity, *fx, pass);
        return;
    }
    Affine world = parentWorld * n->nodeToParent();
    float opacity = parentOpacity * (static_cast<float>(n->opacity()) / 255.0f);
    const auto& kids = n->children();
    size_t i = 0;
    // Children with a negative local z go behind the node, the others in front. This relies on the
    // children being in ascending local z, as the loop stops at the first one that is not
    // negative.
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i) walk(kids[i], world, opacity, pass);
    n->draw(pass.out, world, opacity);
    for (; i < kids.size(); ++i) walk(kids[i], world, opacity, pass);
}

}  // namespace

void collectWithBlur(Scene* scene, Renderer& renderer, DrawList& list, std::vector<Ref<Texture>>& keep) {
    list.clear();
    if (!scene) return;
    Pass pass{renderer, list, keep, static_cast<float>(renderer.width()) / kDesignWidth,
              static_cast<float>(renderer.height()) / kDesignHeight};
    walk(scene, Affine::identity(), 1.0f, pass);
    // Sorting waits until the end because add numbers quads in walk order, which settles ties
    // between equal global z.
    list.sort();
}

}  // namespace loom
