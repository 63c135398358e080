#pragma once
// Plays an input script against the running game on the virtual clock.

#include <functional>
#include <string>

#include "host/runner/script.h"

namespace loom {
class Node;
}

namespace loom::runner {

struct RunnerConfig {
    std::string captureDir;  // where `capture FILE` writes
    // Runs one frame; empty: the director's step at once (headless). The window passes
    // its own, which also reads its events and waits for the frame's time.
    std::function<void()> step;
};

enum class RunEnd { ScriptDone, GameEnded, Error, Signalled };

// Asks the running script to stop at the next frame (safe inside a signal handler).
void requestStop(int signal);
// The signal that asked for the stop, 0 when none did.
int stopSignal();
// Forgets a stop request (tests).
void clearStop();

class Runner {
public:
    Runner(Script script, RunnerConfig config);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs every command; on a script error returns Error and sets `error`.
    RunEnd run(std::string* error);

    // The node a script path names in the running scene, or null.
    static Node* resolvePath(const std::string& path);
    // The centre of the node's bounding box in world space.
    static Vec2 worldCentre(const Node* node);

private:
    bool execute(const Command& c, std::string& why);
    bool point(const ScriptPoint& p, Vec2& out, std::string& why) const;
    void frame();
    bool stopping() const;
    bool touch(int phase, Vec2 at);
    void flushNotes();

    Script script_;
    RunnerConfig config_;
    std::vector<std::string> pendingNotes_;
    int hook_ = 0;
};

// Frames needed to advance at least `seconds`.
int framesFor(double seconds, double interval);

}  // namespace loom::runner
