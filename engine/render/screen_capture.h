#pragma once
// Screen capture to PNG. A capture is written after the next frame has been drawn (in
// the director's AfterDraw phase) and its completion runs on the main thread in that
// same frame, with ok=false when nothing could be written (no renderer, the frame could
// not be read, the directory cannot be written).
//
// The completion is kept until then: a caller that may be gone by that frame (a scene
// replaced in between) must capture a weak handle (Weak<T>) and check it, or cancel the
// capture in its destructor; the capture never checks for it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace loom {

class ScreenCapture {
public:
    using Done = std::function<void(bool ok, const std::string& fullPath)>;

    static ScreenCapture& instance();

    // Writes the next frame as `fileName` in the writable directory. Returns an id for cancel.
    int capture(std::string fileName, Done done);
    // Writes the next frame to `path` as given (the runner's script captures); the trace
    // names it `traceName` (the path when empty).
    int captureToPath(std::string path, Done done, std::string traceName = {});
    // Drops a pending capture: nothing is written and its completion never runs.
    void cancel(int id);
    void cancelAll() { pending_.clear(); }
    size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        int id;
        std::string path;
        std::string traceName;
        Done done;
        unsigned long long drawsBefore;
    };

    ScreenCapture();
    int queue(std::string path, std::string traceName, Done done);
    void onAfterDraw();
    std::vector<Pending> takeDue();
    void complete(Pending& p, bool ok);

    std::vector<Pending> pending_;
    int nextId_ = 1;
};

// Writes RGBA pixels (rows top to bottom) as a PNG, through a temporary file renamed
// into place, so a failed write never leaves half a picture under the name.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace loom
