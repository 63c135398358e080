#pragma once
// A renderer that draws nothing: it keeps what it was asked to draw, for tests of code
// above the backend. Its frame reads back as opaque black (or fails when told to).

#include <vector>

#include "engine/render/renderer.h"

namespace loom {

class RecordingRenderer : public Renderer {
public:
    void render(const DrawList& list, float darkness) override;
    void present() override { ++presents_; }
    bool readPixels(std::vector<uint8_t>& rgba) override;
    int width() const override { return static_cast<int>(kDesignWidth); }
    int height() const override { return static_cast<int>(kDesignHeight); }
    std::string name() const override { return "recording"; }

    // The last frame's quads, in the order they were drawn, and its fade.
    const std::vector<Quad>& lastQuads() const { return quads_; }
    float lastDarkness() const { return darkness_; }
    int frames() const { return frames_; }
    int presents() const { return presents_; }
    void setReadFails(bool fails) { readFails_ = fails; }

private:
    std::vector<Quad> quads_;
    float darkness_ = 0.0f;
    int frames_ = 0;
    int presents_ = 0;
    bool readFails_ = false;
};

}  // namespace loom
