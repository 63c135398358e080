// Frame animations: each frame shown for its time, the list played the asked number of times.

#include "engine/render/frame_animation.h"
#include "support/render_fixture.h"

namespace loom::testing {
namespace {

// Plays Animate lists on a sprite in steps of 1/30 s and checks which picture is up after a given
// number of frames. SetUp writes three images that differ in colour and in width (10, 11 and 12)
// and loads them through TextureCache. shown() then recognises a frame by its texture pointer, so
// it relies on the animation getting the same cached textures. frames_ holds plain pointers and
// keeps nothing alive.
class FrameAnimation : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            std::string name = "walk" + std::to_string(i) + ".png";
            writeSolidPng(tempPath(name), 10 + i, 10, {static_cast<uint8_t>(i * 100), 0, 0, 255});
            frames_.push_back(TextureCache::instance().load(name));
        }
        sprite_ = make<Sprite>();
        stage()->addChild(sprite_);
    }
    // Which of walk0..walk2 the sprite shows, -1 for none.
    int shown() const {
        for (size_t i = 0; i < frames_.size(); ++i) {
            if (sprite_->texture() == frames_[i]) return static_cast<int>(i);
        }
        return -1;
    }
    std::vector<Texture*> frames_;
    Sprite* sprite_ = nullptr;
};

TEST_F(FrameAnimation, AReversedListPlayedTwiceShowsEachFrameForItsDelay) {
    auto* a = new Animate({"walk2.png", "walk1.png", "walk0.png"}, 0.1, 2);
    EXPECT_DOUBLE_EQ(a->duration(), 0.6);
    sprite_->run(a);

    // Frames of 1/30 s: a picture changes on the frame its time is reached (0.1 s is frame 3).
    std::vector<int> seen;
    for (int f = 0; f < 18; ++f) {
        frames(1);
        seen.push_back(shown());
    }
    // Time 0 has no frame of its own, so the first picture is seen twice and later ones three
    // times. Frame 18 reaches 0.6 s, the end, and keeps walk0 instead of starting a third round.
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 1, 1, 1, 0, 0, 0, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(sprite_->runningActionCount(), 0u) << "done at 0.6 s";
    frames(3);
    EXPECT_EQ(shown(), 0) << "the last frame stays";
    EXPECT_EQ(sprite_->contentSize(), Size(10, 10)) << "content size follows the frame's image";
}

TEST_F(FrameAnimation, FramesGivenAsTexturesAndMissingFilesKeepThePreviousFrame) {
    sprite_->run(Animate::fromTextures({frames_[1], frames_[0]}, 0.1, 1));
    frames(2);
    EXPECT_EQ(shown(), 1);
    frames(4);
    EXPECT_EQ(shown(), 0);

    auto* gappy = new Animate({"walk1.png", "nope.png", "walk2.png"}, 0.1, 1);
    EXPECT_DOUBLE_EQ(gappy->duration(), 0.3) << "a missing frame still takes its time";
    sprite_->run(gappy);
    frames(1);
    EXPECT_EQ(shown(), 1);
    // Four steps make 0.133 s, inside the gap from 0.1 to 0.2 s; three more make 0.233 s, in
    // walk2's slot.
    frames(3);
    EXPECT_EQ(shown(), 1) << "the gap keeps walk1";
    frames(3);
    EXPECT_EQ(shown(), 2);
}

TEST_F(FrameAnimation, ALongFrameStepLandsOnTheFrameWhoseTimeWasReached) {
    sprite_->run(new Animate({"walk0.png", "walk1.png", "walk2.png"}, 0.1, 1));
    // One step of 0.25 s, as a slow device would give.
    Director::instance().setFrameInterval(0.25);
    // 0.25 s lies in the third slot, 0.2 to 0.3 s, so walk1 is passed over without being shown.
    frames(1);
    EXPECT_EQ(shown(), 2);
    // The Director is shared between tests, and the others count on steps of 1/30 s.
    Director::instance().setFrameInterval(1.0 / 30);
}

TEST_F(FrameAnimation, EmptyingTheCacheMidPlayDoesNotTakeTheFramesAway) {
    sprite_->run(new Animate({"walk0.png", "walk1.png"}, 0.1, 1));
    // Weak handles do not keep a texture alive, so they tell whether something other than the
    // cache still holds it.
    Weak<Texture> first(frames_[0]);
    Weak<Texture> second(frames_[1]);
    Weak<Texture> unused(frames_[2]);
    TextureCache::instance().removeAll();
    EXPECT_FALSE(first.expired());
    ASSERT_FALSE(second.expired());
    // Four steps make 0.133 s: the second picture is up and the animation, 0.2 s long, is still
    // running.
    frames(4);
    EXPECT_TRUE(unused.expired()) << "only the cache held it: let go once the frame that emptied it is over";
    EXPECT_EQ(sprite_->texture(), second.get());
    EXPECT_EQ(second->width(), 11);
}

}  // namespace
}  // namespace loom::testing
