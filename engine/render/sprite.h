#pragma once
// A node that shows a texture, or one rectangle of it.

#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture.h"

namespace loom {

class Sprite : public Node {
public:
    Sprite();
    ~Sprite() override;

    // A sprite showing the image file (through the cache); a missing file gives a
    // sprite that draws nothing.
    static Sprite* create(std::string_view file);
    static Sprite* createWithTexture(Texture* texture);

    // Shows the whole texture; the content size becomes the image's size.
    void setTexture(Texture* texture);
    // Loads through the cache; a missing file leaves a sprite that draws nothing.
    void setTexture(std::string_view file);
    Texture* texture() const { return texture_; }
    // Shows one rectangle of the texture (pixels, origin top-left); content size follows.
    void setTextureRect(Rect rect);
    Rect textureRect() const { return rect_; }

    void setBlend(Blend b) { blend_ = b; }
    Blend blend() const { return blend_; }
    void setFlippedX(bool f) { flipX_ = f; }
    bool flippedX() const { return flipX_; }

    // Whether the point (in the parent's space, like the bounding box) lies on a pixel of
    // the shown texture rectangle whose alpha is above `alphaThreshold`. The pixel-accurate
    // hit tests of the game use it.
    bool opaqueAt(Vec2 pointInParentSpace, uint8_t alphaThreshold = 0) const;

    void draw(DrawList& list, const Affine& world, float opacity) override;

private:
    Texture* texture_ = nullptr;
    Rect rect_;
    Blend blend_ = Blend::Normal;
    bool flipX_ = false;
};

}  // namespace loom
