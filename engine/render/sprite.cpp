#include "engine/render/sprite.h"

#include <cmath>

namespace loom {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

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

void Sprite::draw(DrawList& list, const Affine& world, float opacity) {
    if (!texture_ || opacity <= 0.0f) return;
    Quad q = makeQuad(world, contentSize());
    q.texture = texture_;
    q.source = rect_;
    if (flipX_) {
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
