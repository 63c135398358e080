/*
 * Writes an optional log of frame times, one line for each frame added. The file handle doubles as
 * the on/off switch: while it is null, add() and close() do nothing.
 */
#include "host/desktop/frame_times.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace loom::host {

FrameTimes::~FrameTimes() { close(); }

bool FrameTimes::open(const std::string& path, std::string* error) {
    // A second open() must release the earlier file before its handle is overwritten.
    close();
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        if (error) *error = path + ": cannot write the frame times (" + std::strerror(errno) + ")";
        return false;
    }
    std::fputs("# frame ms scene fading\n", file_);
    return true;
}

void FrameTimes::add(long long frame, double ms, const std::string& scene, bool fading) {
    if (!file_) return;
    // The dash keeps the line at four columns when the label is empty.
    std::fprintf(file_, "%lld %.3f %s %d\n", frame, ms, scene.empty() ? "-" : scene.c_str(), fading ? 1 : 0);
}

void FrameTimes::close() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

std::string FrameTimes::pathFromEnvironment() {
    const char* path = std::getenv("RUNWAY_FRAME_TIMES");
    return path ? std::string(path) : std::string();
}

}  // namespace loom::host
