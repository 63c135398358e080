#pragma once
// A private X server for the window tests: Xvfb on a display it picks itself, the
// game's window found and read back through Xlib, the mouse and keys driven through
// xdotool. The server is ended with SIGTERM and its lock and socket are gone when
// this goes, whatever the test did.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace loom::testing {

// Polls `done` about every 20 ms until it holds or `seconds` of wall time pass; the
// last check is made after the deadline, so a slow machine gets its full wait.
bool waitUntil(const std::function<bool()>& done, double seconds);

// A directory under the temporary directory, removed with everything in it when this
// goes (a failed assertion included).
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A child process started without a shell; killed and waited for when this goes.
class Child {
public:
    Child(std::vector<std::string> argv, const std::vector<std::string>& env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return pid_ > 0; }
    // Whether it is still running (a child that ended is reaped here).
    bool running();
    // Sends `sig` and waits; the exit status, 128 + the signal when it was killed.
    int stop(int sig);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// The window's pixels as the X server holds them, 8-bit RGB.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    struct Rgb {
        int r, g, b;
        bool black() const { return r == 0 && g == 0 && b == 0; }
    };
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    bool empty() const { return width == 0 || height == 0; }
    // Writes a PNG; false when it could not.
    bool savePng(const std::string& path) const;
};

class Xvfb {
public:
    // One screen of `width` x `height` at 24 bits.
    Xvfb(int width, int height);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // Whether the server runs and this holds a connection to it; `error()` says why not.
    bool ok() const { return display_ != nullptr; }
    const std::string& error() const { return error_; }
    // ":N", for the DISPLAY of the processes under test.
    const std::string& name() const { return name_; }

    // The mapped top-level window with this title, 0 while there is none.
    unsigned long findWindow(const std::string& title);
    // The window's size; false when it is gone.
    bool size(unsigned long window, int& width, int& height);
    void resize(unsigned long window, int width, int height);
    // The window's contents; empty when it is gone or not mapped.
    Shot grab(unsigned long window);

    // Runs xdotool against this server; what it printed.
    std::string xdotool(std::vector<std::string> args);
    // A press and release of the left button at (x, y) in the window.
    void click(unsigned long window, int x, int y);

private:
    pid_t pid_ = -1;
    int number_ = -1;
    std::string name_;
    std::string error_;
    std::string log_;
    _XDisplay* display_ = nullptr;
};

// Installed by scripts/setup; a machine without them skips the window tests.
bool haveXvfb();

}  // namespace loom::testing
