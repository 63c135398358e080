#pragma once
// A blur laid over one node and everything under it. The renderer has no programmable
// shaders, so the blur is a pass of the render service: it draws the node's subtree on
// its own, reads those pixels back, blurs them and draws the result as one quad where
// the subtree would have been. While no node has an effect, drawing takes its usual path
// and pays nothing for this.
//
// The values are set by the names a blur fragment program gives its uniforms:
// "blurRadius" (pixels between two taps), "sampleNum" (taps along each axis) and
// "resolution" (the size the effect was made for; kept, the pass works in pixels).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/render/draw_list.h"

namespace loom {

class Node;
class Renderer;
class Scene;
class Texture;

struct BlurEffect {
    float radius = 1.0f;
    float samples = 7.0f;
    Size resolution;

    // False for a name the effect does not know.
    bool setUniform(std::string_view name, float value);
    bool setUniform(std::string_view name, Size value);
    // "blurRadius" and "sampleNum"; nothing for other names.
    std::optional<float> uniform(std::string_view name) const;
};

// The node's effect, made with the default values if it has none yet (null for no
// node). The effect goes when the node is destroyed.
BlurEffect* attachBlurEffect(Node* node);
// Null when the node has no effect.
BlurEffect* blurEffectOf(const Node* node);
void detachBlurEffect(Node* node);
// True while some living node has an effect.
bool anyBlurEffect();
void detachAllBlurEffects();

// Blurs premultiplied RGBA pixels (rows top to bottom) in place: the mean of `taps` taps
// `spacing` pixels apart, along the rows and then along the columns. Pixels outside the
// image count as transparent, so an edge spreads outwards as well as inwards.
void blurPixels(std::vector<uint8_t>& rgba, int width, int height, float spacing, int taps);

// Collects what `scene` shows into `list` (sorted for drawing), each node with an
// effect and its subtree drawn through `renderer` first and entering the list as one
// blurred quad. The blurred textures go into `keep`, which must hold them until the
// list has been drawn. When the renderer cannot read its pixels back, subtrees are
// collected as they are.
void collectWithBlur(Scene* scene, Renderer& renderer, DrawList& list, std::vector<Ref<Texture>>& keep);

}  // namespace loom
