/*
 * Runs a private X server for the window tests, starts programs, sends them input and reads their
 * pixels back. The Xvfb constructor spawns the server, learns its display number through a pipe
 * and connects with Xlib; findWindow then gives the id that size, resize, grab and click take.
 * Pixels come over that connection, while input goes through a separate xdotool process aimed at
 * the same display. Protocol errors land in one shared variable, which size and grab clear before
 * a request and read after it. Child and ScratchDir tie a process and a folder to an object's
 * lifetime.
 */
#include "host/xvfb.h"

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace loom::testing {

namespace {

// Xlib's default handler ends the process on any protocol error; a window that went
// away under a query is an ordinary event here.
int lastXError = 0;
int recordXError(Display*, XErrorEvent* e) {
    lastXError = e->error_code;
    return 0;
}

// Inherited variables that extra sets again are dropped before extra is appended, so a passed
// DISPLAY replaces the one of the desktop. Entries of extra have the form NAME=value.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool replaced = false;
        for (const std::string& x : extra) {
            // The '=' is part of the comparison: DISPLAY=:5 replaces DISPLAY=:0 but leaves a
            // longer name that merely starts with DISPLAY.
            if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
        }
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// the spawn returns. The closing null ends the list for posix_spawnp.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first line of a file, without its end.
std::string firstLine(const std::string& path) {
    // A file that cannot be read gives an empty line, which ~Xvfb takes as no owner.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

bool waitUntil(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return done();
}

ScratchDir::ScratchDir(const std::string& tag) {
    std::string templ = (std::filesystem::temp_directory_path() / ("rda-" + tag + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place and creates the folder; path_ is set only when that
    // worked.
    if (mkdtemp(templ.data())) path_ = templ;
}

ScratchDir::~ScratchDir() {
    if (path_.empty()) return;
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Child::Child(std::vector<std::string> argv, const std::vector<std::string>& env) {
    std::vector<std::string> envStore = environmentWith(env);
    std::vector<char*> a = pointers(argv), e = pointers(envStore);
    // posix_spawnp returns its error instead of setting errno; a pid_ of -1 then makes running()
    // and stop() leave the process alone.
    if (posix_spawnp(&pid_, a[0], nullptr, nullptr, a.data(), e.data()) != 0) pid_ = -1;
}

Child::~Child() { stop(SIGKILL); }

bool Child::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG gives 0 while the child still runs. Once it has ended, this call collects its
    // status, which can be had only once, so it is kept in status_ for stop().
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    // An end by signal is told as a shell does: SIGKILL, 9, becomes 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
}

// Blocks without a time limit until the child has ended; a child already collected just gives its
// saved status.
int Child::stop(int sig) {
    if (pid_ <= 0) return status_;
    kill(pid_, sig);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

bool Shot::savePng(const std::string& path) const {
    if (empty()) return false;
    // The surface borrows the pixels without copying them, in rows of width * 3 bytes with no
    // padding, the layout grab() writes.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgb.data()), width, height, 24,
                                                        width * 3, SDL_PIXELFORMAT_RGB24);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

Xvfb::Xvfb(int width, int height) {
    // The handler holds for the whole process and has to be in place before the first query on a
    // window that may vanish.
    XSetErrorHandler(recordXError);
    // Xvfb writes the display number it chose to this pipe once it takes connections.
    int ready[2];
    if (pipe(ready) != 0) {
        error_ = "no pipe for Xvfb";
        return;
    }
    // Only the write end goes to Xvfb.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    char logTemplate[] = "/tmp/rda-xvfb-log-XXXXXX";
    int logFd = mkstemp(logTemplate);
    if (logFd >= 0) log_ = logTemplate;

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (logFd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, logFd, 1);
        posix_spawn_file_actions_adddup2(&fa, logFd, 2);
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // With -displayfd the server picks a free display number itself, so servers running side by
    // side do not collide.
    std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen,
                                  "-nolisten", "tcp", "-noreset"};
    std::vector<std::string> envStore = environmentWith({});
    std::vector<char*> a = pointers(args), e = pointers(envStore);
    int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&fa);
    // While this copy of the write end stayed open, a server that died would not close the pipe,
    // and the loop below would wait out its full 30 s.
    close(ready[1]);
    if (logFd >= 0) close(logFd);
    if (rc != 0) {
        pid_ = -1;
        close(ready[0]);
        error_ = "Xvfb did not start";
        return;
    }

    // A busy machine may take a while to bring the server up; the pipe closing without a
    // number means it gave up.
    std::string number;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The number may come in pieces and is whole only at its newline: "1" and then "2\n" is
    // display 12, not 1.
    while (number.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{ready[0], POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buf[32];
        ssize_t got = read(ready[0], buf, sizeof buf);
        if (got <= 0) break;
        number.append(buf, static_cast<size_t>(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        // A server still running at this point is stopped by the destructor, since pid_ stays set.
        error_ = "Xvfb gave no display number: " + readAll(log_);
        return;
    }
    number_ = std::atoi(number.c_str());
    name_ = ":" + std::to_string(number_);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) error_ = "cannot connect to Xvfb on " + name_ + ": " + readAll(log_);
}

Xvfb::~Xvfb() {
    // Closed while the server still lives: Xlib ends the whole process when it finds its
    // connection broken.
    if (display_) XCloseDisplay(display_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waiting for the end also lets the server finish its own cleanup before the lock is
        // looked at.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Xvfb removes its lock and socket as it ends; one killed before it could leaves
    // them, and they are removed here only while the lock names this server.
    if (number_ >= 0 && pid_ > 0) {
        std::string lock = "/tmp/.X" + std::to_string(number_) + "-lock";
        std::string owner = firstLine(lock);
        if (!owner.empty() && std::atoi(owner.c_str()) == pid_) {
            std::error_code ec;
            std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(number_), ec);
            std::filesystem::remove(lock, ec);
        }
    }
    if (!log_.empty()) unlink(log_.c_str());
}

// Looks only at the root's direct children, where windows stand when no window manager wraps them.
// Gives the first viewable one with exactly this title, or 0.
unsigned long Xvfb::findWindow(const std::string& title) {
    if (!display_) return 0;
    Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display_, children[i], &name) && name) {
            XWindowAttributes attrs;
            if (title == name && XGetWindowAttributes(display_, children[i], &attrs) && attrs.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    // Errors still on their way arrive here, so they are not counted against a later query.
    XSync(display_, False);
    return found;
}

bool Xvfb::size(unsigned long window, int& width, int& height) {
    if (!display_) return false;
    XWindowAttributes attrs;
    lastXError = 0;
    if (!XGetWindowAttributes(display_, window, &attrs) || lastXError) return false;
    width = attrs.width;
    height = attrs.height;
    return true;
}

void Xvfb::resize(unsigned long window, int width, int height) {
    if (!display_) return;
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The server has handled the resize when this returns, but the game may not have redrawn yet;
    // callers wait for the picture.
    XSync(display_, False);
}

// Gives an empty Shot when the window is gone, or when it shrank between size() and XGetImage,
// which refuses an area reaching outside the window.
Shot Xvfb::grab(unsigned long window) {
    Shot shot;
    int w = 0, h = 0;
    if (!size(window, w, h)) return shot;
    lastXError = 0;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    XSync(display_, False);
    if (!image || lastXError) {
        if (image) XDestroyImage(image);
        return shot;
    }
    // The colour masks say where each channel sits in a pixel.
    auto shiftOf = [](unsigned long mask) {
        // Counts the zero bits below the mask: 0xff0000 gives 16, 0xff00 gives 8 and 0xff gives 0.
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask), bs = shiftOf(image->blue_mask);
    shot.width = w;
    shot.height = h;
    // Three bytes a pixel, so 640 x 960 takes 1,843,200; the cast comes first to keep the product
    // out of int.
    shot.rgb.resize(static_cast<size_t>(w) * h * 3);
    uint8_t* out = shot.rgb.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            *out++ = static_cast<uint8_t>((p & image->red_mask) >> rs);
            *out++ = static_cast<uint8_t>((p & image->green_mask) >> gs);
            *out++ = static_cast<uint8_t>((p & image->blue_mask) >> bs);
        }
    }
    XDestroyImage(image);
    return shot;
}

// Returns what xdotool printed, empty when it could not start; its exit status is not passed on.
// Both pipe ends close on exec, and only the copy made as its output stays open in the child.
std::string Xvfb::xdotool(std::vector<std::string> args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    args.insert(args.begin(), "xdotool");
    std::vector<std::string> envStore = environmentWith({"DISPLAY=" + name_});
    std::vector<char*> a = pointers(args), e = pointers(envStore);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdotool", &fa, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    // Read to the end before waiting, since a child facing a full pipe would never exit.
    while (rc == 0 && ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))) {
        if (n > 0) text.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (rc == 0) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    return text;
}

// The position is in window pixels from the top left corner, so design heights have to be flipped
// by the caller.
void Xvfb::click(unsigned long window, int x, int y) {
    // One xdotool run: the move, press and release reach the server in that order.
    xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "mousedown", "1",
             "mouseup", "1"});
}

// Only these two paths are looked at; tools installed elsewhere count as absent and the window
// tests skip.
bool haveXvfb() { return access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0; }

}  // namespace loom::testing
