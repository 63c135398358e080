#pragma once
// What draws a frame: a backend that turns a sorted DrawList into pixels of the
// off-screen design-sized target, shows that target on a window, and reads it back
// for captures. The interface knows nothing of SDL; the SDL backend and a recording
// one for tests implement it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/draw_list.h"

namespace loom {

class Renderer {
public:
    virtual ~Renderer() = default;

    // Clears the target to black, draws the quads in list order, then lays black of
    // `darkness` (0..1, the scene fade) over everything.
    virtual void render(const DrawList& list, float darkness) = 0;
    // Shows the target stretched over the whole window (nothing without a window).
    virtual void present() = 0;
    // The target as RGBA, 8 bits a channel, rows top to bottom; false when it cannot be read.
    virtual bool readPixels(std::vector<uint8_t>& rgba) = 0;
    // Waits until everything drawn so far has reached the target.
    virtual void finish() {}

    // Target size in pixels (the design size).
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The backend's own name ("opengl", "software", "recording") for logs.
    virtual std::string name() const = 0;
};

}  // namespace loom
