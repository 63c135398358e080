/*
 * Turns window events into script commands by counting frames. touch() and back() first write the
 * wait since the previous event, then their own line, and flush it so the file is current if the
 * run is cut short. Without an open file they do nothing.
 */
#include "host/desktop/recorder.h"

#include <cstdlib>

#include "engine/core/director.h"

namespace loom::host {

// 12.345678 becomes 12.35, the value a two-decimal script line holds.
Vec2 scriptPrecision(Vec2 at) {
    char x[32], y[32];
    std::snprintf(x, sizeof x, "%.2f", static_cast<double>(at.x));
    std::snprintf(y, sizeof y, "%.2f", static_cast<double>(at.y));
    return {std::strtof(x, nullptr), std::strtof(y, nullptr)};
}

Recorder::~Recorder() {
    if (out_) std::fclose(out_);
}

bool Recorder::open(const std::string& path, unsigned seed, double hostDelay, std::string* error) {
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) {
        if (error) *error = "cannot write the recording " + path;
        return false;
    }
    interval_ = Director::instance().frameInterval();
    std::fprintf(out_, "# recorded in the window; replay with: --headless --seed %u --host-delay %g --script %s\n",
                 seed, hostDelay, path.c_str());
    std::fflush(out_);
    return true;
}

void Recorder::waitUntil(long long frame) {
    // Each command takes one frame of its own; the frames between are waited.
    long long gap = frame - lastFrame_ - 1;
    // With events in frames 1 and 32 at 30 frames a second the gap is 30, written as "wait
    // 1.000000".
    if (gap > 0) std::fprintf(out_, "wait %.6f\n", static_cast<double>(gap) * interval_);
    lastFrame_ = frame;
}

void Recorder::touch(long long frame, const char* verb, Vec2 at) {
    if (!out_) return;
    waitUntil(frame);
    std::fprintf(out_, "%s %.2f %.2f\n", verb, static_cast<double>(at.x), static_cast<double>(at.y));
    std::fflush(out_);
}

void Recorder::back(long long frame) {
    if (!out_) return;
    waitUntil(frame);
    std::fprintf(out_, "back\n");
    std::fflush(out_);
}

void Recorder::finish(long long frame) {
    if (!out_) return;
    // One past the end, because no command fills a frame here: a last event in frame 31 and an end
    // at 40 give nine waited frames.
    waitUntil(frame + 1);
    std::fclose(out_);
    out_ = nullptr;
}

}  // namespace loom::host
