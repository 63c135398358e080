#pragma once
// Writes what a tester does in the window as an input script for the headless runner:
// touches, the back key and the waits between them, frame for frame.

#include <cstdio>
#include <string>

#include "engine/core/geometry.h"

namespace loom::host {

class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool open(const std::string& path, unsigned seed, double hostDelay, std::string* error);
    bool isOpen() const { return out_ != nullptr; }

    // `frame`: the number of the frame the event is delivered in.
    void touch(long long frame, const char* verb, Vec2 at);
    void back(long long frame);
    // The run ended at `frame`: the last wait, then the file is closed.
    void finish(long long frame);

private:
    void waitUntil(long long frame);
    std::FILE* out_ = nullptr;
    long long lastFrame_ = 0;
    double interval_ = 1.0 / 30.0;
};

// The point as the script will read it back, so the window and the replay feed the
// game the very same numbers.
Vec2 scriptPrecision(Vec2 at);

}  // namespace loom::host
