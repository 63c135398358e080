/*
 * Carries out parsed script commands one after another on the engine's frame loop. run() hands
 * each command to execute(), which feeds any input to the host layer before calling frame(), so
 * timing is counted in frames. A false result from execute() is a script error and ends the run; a
 * stop signal or the game's own end leaves the loops early without one. Log texts wait in a list
 * until the director's input phase or the end of the run writes them to the trace.
 */
#include "host/runner/runner.h"

#include <csignal>
#include <cmath>
#include <cstring>

#include "engine/actions/action.h"
#include "engine/bridge/host_bridge.h"
#include "engine/core/clock.h"
#include "engine/core/director.h"
#include "engine/core/scene.h"
#include "engine/core/trace.h"
#include "host/common/feed.h"

namespace loom::runner {

namespace {
// Written by a signal handler and read by the main loop, which is what this type is for; 0 means
// no request.
volatile std::sig_atomic_t g_stopSignal = 0;

std::string signalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "signal " + std::to_string(signal);
    }
}
}  // namespace

void requestStop(int signal) { g_stopSignal = signal; }
int stopSignal() { return g_stopSignal; }
void clearStop() { g_stopSignal = 0; }

int framesFor(double seconds, double interval) {
    if (seconds <= 0.0 || interval <= 0.0) return 0;
    // Rounds up, so part of a frame costs a whole one: 0.05 s at 1/30 s is 1.5, giving 2 frames.
    // The small amount taken off first keeps a quotient a hair above a whole number from adding a
    // frame.
    return static_cast<int>(std::ceil(seconds / interval - kTimeEpsilon * 1000.0));
}

Runner::Runner(Script script, RunnerConfig config) : script_(std::move(script)), config_(std::move(config)) {
    // Notes carry the time of the frame in which the next command's first event happens.
    hook_ = Director::instance().addHook(FramePhase::Input, [this] { flushNotes(); });
}

// The hook's lambda holds this object's address, so it must not outlive the runner.
Runner::~Runner() { Director::instance().removeHook(hook_); }

void Runner::flushNotes() {
    for (const std::string& text : pendingNotes_) Trace::event("note").str("text", text).emit();
    pendingNotes_.clear();
}

// A stop request lets no further frame run: the command in progress ends where it is.
void Runner::frame() {
    if (stopping()) return;
    if (config_.step) {
        config_.step();
    } else {
        Director::instance().stepFrame();
    }
}

bool Runner::stopping() const { return g_stopSignal != 0; }

// Walks "panel/#3/label" step by step: the first name is looked up from the scene, each later step
// among the current node's children. A step that finds nothing ends the walk with null.
Node* Runner::resolvePath(const std::string& path) {
    Scene* scene = Director::instance().runningScene();
    if (!scene || path.empty()) return nullptr;
    size_t slash = path.find('/');
    Node* at = scene->findDescendant(path.substr(0, slash));
    while (at && slash != std::string::npos) {
        size_t next = path.find('/', slash + 1);
        std::string step = path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1);
        slash = next;
        if (step.empty()) continue;
        if (step.front() == '#') {
            char* end = nullptr;
            long tag = std::strtol(step.c_str() + 1, &end, 10);
            Node* found = nullptr;
            // The tag must be a number to its end: "#" and "#3x" match nothing. Of several visible
            // children with the tag the first wins.
            if (end && *end == '\0' && step.size() > 1) {
                for (Node* child : at->children()) {
                    if (child->isVisible() && child->tag() == tag) {
                        found = child;
                        break;
                    }
                }
            }
            at = found;
        } else {
            at = at->childByName(step);
        }
    }
    return at;
}

Vec2 Runner::worldCentre(const Node* node) {
    Rect box = node->boundingBox();
    // The box is in the parent's coordinates, so the parent's transform applies, not the node's
    // own.
    if (const Node* parent = node->parent()) box = parent->nodeToWorld().applyRect(box);
    return box.center();
}

bool Runner::point(const ScriptPoint& p, Vec2& out, std::string& why) const {
    if (!p.isPath) {
        out = p.at;
        return true;
    }
    Node* node = resolvePath(p.path);
    if (!node) {
        why = "no node at @" + p.path;
        return false;
    }
    out = worldCentre(node);
    return true;
}

bool Runner::touch(int phase, Vec2 at) {
    host::feedTouch(static_cast<host::TouchKind>(phase), at);
    frame();
    return true;
}

bool Runner::execute(const Command& c, std::string& why) {
    Director& d = Director::instance();
    Vec2 a, b;
    switch (c.op) {
        case Op::Wait: {
            int n = framesFor(c.seconds, d.frameInterval());
            for (int i = 0; i < n && !d.hasEnded() && !stopping(); ++i) frame();
            return true;
        }
        case Op::Until: {
            double deadline = Clock::now() + c.seconds + kTimeEpsilon;
            auto reached = [&] {
                Scene* s = d.runningScene();
                return s && s->label() == c.scene && (!c.ready || !d.inTransition());
            };
            while (!reached()) {
                // Not a script error: run() reports the game's end or the signal itself.
                if (d.hasEnded() || stopping()) return true;
                if (Clock::now() >= deadline) {
                    why = c.scene + (c.ready ? " was not ready" : " was not the running scene") + " within " +
                          Trace::number(c.seconds) + " s";
                    return false;
                }
                frame();
            }
            return true;
        }
        case Op::Down: case Op::Move: case Op::Up: case Op::Cancel: {
            if (!point(c.p1, a, why)) return false;
            // touch() casts these numbers to host::TouchKind, so they must follow that enum.
            int kind = c.op == Op::Down ? 0 : c.op == Op::Move ? 1 : c.op == Op::Up ? 2 : 3;
            return touch(kind, a);
        }
        case Op::Tap:
            if (!point(c.p1, a, why)) return false;
            return touch(0, a) && touch(2, a);
        case Op::Drag: {
            // Both ends are fixed before the first touch, so a bad second path sends nothing and a
            // node that moves meanwhile is not followed. From 0 to 100 with count 10 the moves
            // land on 10, 20 and so on up to 100, and the drag takes 12 frames; count 0 skips the
            // moves.
            if (!point(c.p1, a, why) || !point(c.p2, b, why)) return false;
            touch(0, a);
            for (int i = 1; i <= c.count; ++i) touch(1, a + (b - a) * (static_cast<float>(i) / c.count));
            return touch(2, b);
        }
        case Op::Wiggle: {
            if (!point(c.p1, a, why)) return false;
            // Offsets are from the fixed point, not summed: x 100 gives 96, 104, 96. No down or up
            // is sent here.
            for (int i = 0; i < c.count; ++i) touch(1, a + Vec2{i % 2 == 0 ? -4.0f : 4.0f, 0.0f});
            return true;
        }
        case Op::Back:
            host::feedBack();
            frame();
            return true;
        case Op::Host:
            host::feedHostMessage(c.name, c.json);
            frame();
            return true;
        case Op::Capture:
            host::requestCapture(config_.captureDir + "/" + c.name);
            frame();
            return true;
        case Op::Log:
            pendingNotes_.push_back(c.name);
            return true;
    }
    return true;
}

RunEnd Runner::run(std::string* error) {
    Director& d = Director::instance();
    for (const Command& c : script_.commands) {
        if (d.hasEnded() || stopping()) break;
        std::string why;
        if (!execute(c, why)) {
            // No further frame will write these notes, and they belong before the end event.
            flushNotes();
            if (error) *error = ScriptError{script_.file, c.line, why}.text();
            Trace::event("end").str("reason", "error").str("message", error ? *error : why).emit();
            return RunEnd::Error;
        }
    }
    flushNotes();
    // Tested before the game's end, so a signal wins when both happened.
    if (int signal = g_stopSignal) {
        Trace::event("end").str("reason", "signal " + signalName(signal)).integer("signal", signal).emit();
        return RunEnd::Signalled;
    }
    bool ended = d.hasEnded();
    Trace::event("end").str("reason", ended ? "game ended" : "script done").emit();
    return ended ? RunEnd::GameEnded : RunEnd::ScriptDone;
}

}  // namespace loom::runner
