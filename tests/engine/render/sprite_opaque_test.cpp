// Pixel-accurate hits on sprites: the point, the sprite's transform, its texture
// rectangle and the texture's alpha.

#include "support/render_fixture.h"

namespace loom::testing {
namespace {

// 40 x 20: top half clear; bottom half opaque on the left, alpha 100 on the right.
Texture* halfClear() {
    return paintedTexture(40, 20, [](int x, int row) {
        if (row < 10) return Color4{255, 255, 255, 0};
        return Color4{255, 255, 255, static_cast<uint8_t>(x < 20 ? 255 : 100)};
    });
}

struct HitCase {
    const char* what;
    Vec2 point;  // in the parent's space
    bool hit;
};

class SpriteOpaqueAt : public EngineTest {
protected:
    // Centred on (100, 100): covers x 80..120, y 90..110; opaque where y < 100.
    Sprite* sprite() {
        auto* s = Sprite::createWithTexture(halfClear());
        s->setPosition(100, 100);
        return s;
    }
    void check(Sprite* s, std::initializer_list<HitCase> cases, uint8_t threshold = 0) {
        for (const HitCase& c : cases) EXPECT_EQ(s->opaqueAt(c.point, threshold), c.hit) << c.what;
    }
};

TEST_F(SpriteOpaqueAt, OnlyTheOpaqueHalfOfTheTextureIsHit) {
    check(sprite(), {
        {"opaque lower left", {85, 92}, true},
        {"faint lower right still counts", {115, 92}, true},
        {"clear upper half", {85, 105}, false},
        {"clear upper right", {115, 108}, false},
        {"lower edge is inside", {85, 90}, true},
        {"just below the sprite", {85, 89.9f}, false},
        {"right edge is outside", {120, 95}, false},
        {"far away", {300, 300}, false},
    });
}

TEST_F(SpriteOpaqueAt, AlphaMustBeAboveTheThreshold) {
    Sprite* s = sprite();
    check(s, {{"alpha 100 over 99", {115, 92}, true}, {"alpha 255", {85, 92}, true}}, 99);
    check(s, {{"alpha 100 is not over 100", {115, 92}, false}, {"alpha 255", {85, 92}, true}}, 100);
}

TEST_F(SpriteOpaqueAt, TheSpritesTransformIsUndoneFirst) {
    Sprite* turned = sprite();
    // Clockwise a quarter turn: the opaque lower half now lies on the left.
    turned->setRotation(90);
    check(turned, {{"left of centre", {95, 115}, true}, {"right of centre", {105, 115}, false},
                   {"beyond the unturned box", {95, 118}, true}});

    Sprite* grown = sprite();
    grown->setScale(2);
    check(grown, {{"scaled lower half", {70, 85}, true}, {"scaled upper half", {70, 115}, false}});

    Sprite* flat = sprite();
    flat->setScaleY(0);
    check(flat, {{"a sprite of no height is never hit", {100, 100}, false}});
}

TEST_F(SpriteOpaqueAt, TextureRectanglesAndFlipsPickThePixelsShown) {
    Sprite* right = sprite();
    // The right 20 columns only, shown 20 wide: x 90..110.
    right->setTextureRect({20, 0, 20, 20});
    check(right, {{"faint part", {95, 92}, true}, {"clear part", {95, 105}, false}}, 99);
    check(right, {{"no full-alpha pixel shown", {95, 92}, false}}, 100);

    Sprite* lower = sprite();
    // The texture's lower left quarter (rows 10..19 from the top), shown 20 x 10: x 90..110, y 95..105.
    lower->setTextureRect({0, 10, 20, 10});
    check(lower, {{"all of it full alpha", {95, 104}, true}, {"lower edge", {109, 95}, true}}, 100);
    Sprite* upper = sprite();
    upper->setTextureRect({0, 0, 40, 10});
    check(upper, {{"the clear top rows only", {95, 100}, false}});

    Sprite* flipped = sprite();
    flipped->setFlippedX(true);
    check(flipped, {{"full alpha now on the right", {115, 92}, true}, {"faint now on the left", {85, 92}, false}},
          100);
}

TEST_F(SpriteOpaqueAt, ASpriteWithoutATextureIsNeverHit) {
    auto* empty = make<Sprite>();
    empty->setContentSize({40, 20});
    empty->setPosition(100, 100);
    EXPECT_FALSE(empty->opaqueAt({100, 100}));
}

}  // namespace
}  // namespace loom::testing
