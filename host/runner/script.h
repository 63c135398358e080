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

// The longest wait or `within` a script may ask for: one day of virtual time.
inline constexpr double kMaxScriptSeconds = 24.0 * 60.0 * 60.0;
// Points lie far outside the screen beyond this (in design points, either sign).
inline constexpr double kMaxScriptCoordinate = 100000.0;

// Whether a name is a scene class the game knows (for `until`).
using SceneNameCheck = bool (*)(const std::string& name);

// Parses the whole text; the first bad line is reported. With `knownScene`, an `until`
// naming no scene class is an error too.
std::optional<Script> parseScript(std::string_view text, std::string file, ScriptError* error,
                                  SceneNameCheck knownScene = nullptr);

// "wait" etc.
const char* opName(Op op);

}  // namespace loom::runner
