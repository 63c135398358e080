#pragma once
// The window's frame times for QA: with RUNWAY_FRAME_TIMES=FILE in the environment the
// window writes one line a frame to FILE, how long the frame's work took on the wall
// clock (its events, the game's step, the drawing and the present; not the wait for
// the next frame) and which scene ran:
//
//     # frame ms scene fading
//     412 4.183 MainMenuScene 0
//     413 61.907 MainMenuScene 1
//
// Off by default; the trace is not touched. A frame over 1/30 s is a dropped frame.

#include <cstdio>
#include <string>

namespace loom::host {

class FrameTimes {
public:
    FrameTimes() = default;
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Opens `path` for writing; an empty path keeps the log off. False (with `error`)
    // when the file cannot be written.
    bool open(const std::string& path, std::string* error);
    bool isOn() const { return file_ != nullptr; }
    // One frame: its number, its work in milliseconds, the running scene's label and
    // whether a fade was under way.
    void add(long long frame, double ms, const std::string& scene, bool fading);
    void close();

    // The path the environment names, or empty.
    static std::string pathFromEnvironment();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace loom::host
