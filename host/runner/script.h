#pragma once
// The headless runner's input script: one command a line, '#' starts a comment.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/geometry.h"

namespace loom::runner {

// A point given as "X Y" or as a node path ("@bg/clock", "@grid/#3").
struct ScriptPoint {
    bool isPath = false;
    Vec2 at;
    std::string path;
};

enum class Op { Wait, Until, Down, Move, Up, Cancel, Tap, Drag, Wiggle, Back, Host, Capture, Log };

struct Command {
    Op op = Op::Wait;
    int line = 0;
    double seconds = 0.0;          // wait; until's "within" (default 60)
    std::string scene;             // until
    bool ready = false;            // until ... ready
    ScriptPoint p1, p2;            // touches, drag, wiggle
    int count = 0;                 // drag moves (default 10), wiggle moves
    std::string name;              // host method, capture file, log text
    std::string json;              // host parameters (may be empty)
};

struct Script {
    std::string file;
    std::vector<Command> commands;
};

struct ScriptError {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const;  // "file:line: message"
};

// Parses the whole text; the first bad line is reported.
std::optional<Script> parseScript(std::string_view text, std::string file, ScriptError* error);

// "wait" etc.
const char* opName(Op op);

}  // namespace loom::runner
