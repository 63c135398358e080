/*
 * Keeps a copy of the last list and its darkness, and counts frames, so they can be inspected
 * after the caller's list changes.
 */
#include "engine/render/recording_renderer.h"

namespace loom {

void RecordingRenderer::render(const DrawList& list, float darkness) {
    quads_ = list.quads();
    darkness_ = darkness;
    ++frames_;
}

bool RecordingRenderer::readPixels(std::vector<uint8_t>& rgba) {
    if (readFails_) return false;
    rgba.assign(static_cast<size_t>(width()) * height() * 4, 0);
    // Sets each pixel's alpha byte to opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

}  // namespace loom
