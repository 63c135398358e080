#pragma once
// Screen capture to PNG. A capture reads back the next frame drawn (in the director's
// AfterDraw phase); the PNG is encoded on a worker thread into a temporary file, which is
// renamed into place on the main thread as the capture completes. The completion runs on
// the main thread, ok=false when nothing could be written (no renderer, the frame could
// not be read, the directory cannot be written).
//
// When the completion comes is a setting: in the frame that drew the picture (the
// default: that frame waits for the file), or in the frame after it (the window and the
// runner that replays its recordings: the frame that asks pays only the read-back, and
// the next one waits for the file only if the worker is not done by then). Either way
// the frame it comes in never depends on the machine's speed.
//
// The completion is kept until then: a caller that may be gone by that frame (a scene
// replaced in between) must capture a weak handle (Weak<T>) and check it, or cancel the
// capture in its destructor; the capture never checks for it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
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
    // Drops a capture: nothing is written (or left under its name) and its completion
    // never runs.
    void cancel(int id);
    void cancelAll();
    // Captures not yet completed: waiting for their frame or being encoded.
    size_t pendingCount() const { return pending_.size() + encoding_.size(); }

    // True (the default): a completion runs in the frame that drew its picture; false:
    // in the frame after.
    void setCompleteInDrawFrame(bool on) { inDrawFrame_ = on; }
    bool completesInDrawFrame() const { return inDrawFrame_; }
    // Waits for every picture being encoded and runs the completions (before a run ends);
    // also waits for the encodes of cancelled captures and clears their files away.
    void finishEncoding();

private:
    struct Pending {
        int id;
        std::string path;
        std::string traceName;
        Done done;
        unsigned long long drawsBefore;
    };
    struct Encoding {
        Pending capture;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::future<bool> written;
        long long drawFrame;
    };
    // A cancelled capture whose worker may still be writing its temporary file.
    struct Dropped {
        std::future<bool> written;
        std::string part;
    };

    ScreenCapture();
    int queue(std::string path, std::string traceName, Done done);
    void onAfterDraw();
    std::vector<Pending> takeDue();
    void startEncoding(Pending p, std::shared_ptr<const std::vector<uint8_t>> pixels, int width, int height);
    void completeWritten(bool all);
    void complete(Pending& p, bool ok);
    void drop(Encoding e);
    void clearDropped(bool wait);

    std::vector<Pending> pending_;
    std::vector<Encoding> encoding_;
    std::vector<Dropped> dropped_;
    int nextId_ = 1;
    bool inDrawFrame_ = true;
};

// Writes RGBA pixels (rows top to bottom) as a PNG at zlib's fastest level, through a
// temporary file renamed into place, so a failed write never leaves half a picture
// under the name.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

}  // namespace loom
