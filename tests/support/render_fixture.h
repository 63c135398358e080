#pragma once
// Test support for drawing: real SDL on the "offscreen" video driver, a renderer of the
// kind the test asks for, a temporary directory for PNGs made in the test, and reading
// the drawn frame back pixel by pixel in design points.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/sdl_renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "support/engine_fixture.h"

namespace loom::testing {

// Starts SDL's video on the offscreen driver once for the whole test run.
void startOffscreenVideo();

// A w x h texture of one colour.
Texture* solidTexture(int width, int height, Color4 color);
// A w x h texture whose pixel (x, row from the top) is `pixel(x, row)`.
Texture* paintedTexture(int width, int height, const std::function<Color4(int x, int row)>& pixel);
// Writes a w x h PNG of one colour.
void writeSolidPng(const std::string& path, int width, int height, Color4 color);

class RenderTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the renderer the service draws with (SDL's software renderer when GL cannot be had).
    SdlRenderer& useRenderer(SdlRenderer::Kind kind);
    SdlRenderer& renderer() { return *renderer_; }

    // A sprite of one colour, w x h points, anchored at its lower-left corner at (x, y).
    Sprite* block(Node* parent, Rect where, Color4 color);

    // Draws the current frame and reads it back.
    void drawFrame();
    // Reads back the frame the service drew last.
    void readBack();
    // The colour of the drawn pixel covering design point (x, y) (y up).
    Color4 pixel(float x, float y) const;
    Color4 pixelAt(Vec2 p) const { return pixel(p.x, p.y); }

    const std::string& tempDir() const { return dir_; }
    std::string tempPath(const std::string& name) const { return dir_ + "/" + name; }

    // Trace lines written since the test started.
    std::vector<std::string> trace;

private:
    std::shared_ptr<SdlRenderer> renderer_;
    std::vector<uint8_t> frame_;
    std::string dir_;
    std::string savedRoot_;
    std::vector<std::string> savedPaths_;
};

// Channels within `slack` of each other (blending rounds differently on each backend).
::testing::AssertionResult colorNear(Color4 actual, Color4 expected, int slack = 3);

}  // namespace loom::testing
