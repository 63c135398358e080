/*
 * Keeps one counted reference to a texture and turns a rectangle of it into a quad for the draw
 * list. Setting a texture resets the rectangle to the whole image, so a narrower one must be set
 * afterwards. Drawing and the alpha test share the rectangle, content size and flip flag, and must
 * map pixels alike.
 */
#include "engine/render/sprite.h"

#include <cmath>

namespace loom {

Sprite::Sprite() { setAnchor({0.5f, 0.5f}); }

Sprite::~Sprite() {
    if (texture_) texture_->release();
}

Sprite* Sprite::create(std::string_view file) {
    auto* s = make<Sprite>();
    s->setTexture(file);
    return s;
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    auto* s = make<Sprite>();
    s->setTexture(texture);
    return s;
}

void Sprite::setTexture(Texture* texture) {
    // Retaining before releasing keeps the texture alive when it is the one already held. Null
    // leaves the rectangle and content size unchanged.
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    if (texture_) {
        rect_ = {0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
        setContentSize(texture_->size());
    }
}

void Sprite::setTexture(std::string_view file) { setTexture(TextureCache::instance().load(file)); }

void Sprite::setTextureRect(Rect rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

bool Sprite::opaqueAt(Vec2 pointInParentSpace, uint8_t alphaThreshold) const {
    Size size = contentSize();
    if (!texture_ || size.width <= 0.0f || size.height <= 0.0f) return false;
    Vec2 local = nodeToParent().inverse().apply(pointInParentSpace);
    if (local.x < 0.0f || local.y < 0.0f || local.x >= size.width || local.y >= size.height) return false;
    // Node space runs bottom-up from the rectangle's lower edge; the rectangle is given
    // top-down, alphaAt counts rows bottom-up.
    float across = local.x * (rect_.size.width / size.width);
    // Flipped, a rectangle from x 10 to 30 reads column 29 at across 0.5.
    int x = flipX_ ? static_cast<int>(std::ceil(rect_.maxX())) - 1 - static_cast<int>(std::floor(across))
                   : static_cast<int>(std::floor(rect_.minX() + across));
    // With a texture 100 high and a rectangle from y 10 to 30, local.y 0 gives 70, which alphaAt
    // turns into row 29 from the top.
    float v = static_cast<float>(texture_->height()) - rect_.maxY() + local.y * (rect_.size.height / size.height);
    return texture_->alphaAt(x, static_cast<int>(std::floor(v))) > alphaThreshold;
}

void Sprite::draw(DrawList& list, const Affine& world, float opacity) {
    if (!texture_ || opacity <= 0.0f) return;
    Quad q = makeQuad(world, contentSize());
    q.texture = texture_;
    q.source = rect_;
    if (flipX_) {
        // A negative width mirrors the source: x 10, width 20 becomes x 30, width -20.
        q.source.origin.x += q.source.size.width;
        q.source.size.width = -q.source.size.width;
    }
    Color3 c = color();
    q.color = {c.r, c.g, c.b, static_cast<uint8_t>(std::lround(opacity * 255.0f))};
    q.blend = blend_;
    q.globalZ = globalZOrder();
    list.add(q);
}

}  // namespace loom
