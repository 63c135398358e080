// Arbitrary text as a runner script: the parser either names a line that exists or
// gives commands whose numbers are all in range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/runner/script.h"

namespace {
// Aborts in every build, unlike assert, which NDEBUG removes; the fuzzer reports the abort
// together with the input.
void require(bool holds) {
    if (!holds) std::abort();
}

bool knownScene(const std::string& name) { return name == "Splash" || name == "MainMenu"; }

// A path has only to be non-empty; its coordinates are not looked at.
bool pointInRange(const loom::runner::ScriptPoint& p) {
    if (p.isPath) return !p.path.empty();
    return std::isfinite(p.at.x) && std::isfinite(p.at.y) && std::fabs(p.at.x) <= loom::runner::kMaxScriptCoordinate &&
           std::fabs(p.at.y) <= loom::runner::kMaxScriptCoordinate;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace loom::runner;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Starts at 1 because n newlines part n + 1 lines: empty text has one line and "a\nb" has two.
    size_t lines = 1;
    for (char ch : text) lines += ch == '\n';
    ScriptError error;
    auto script = parseScript(text, "fuzz.script", &error, &knownScene);
    if (!script) {
        require(error.line >= 1 && static_cast<size_t>(error.line) <= lines);
        require(!error.message.empty());
        return 0;
    }
    // Each command must name a real line; the numbers checked after that depend on the operation,
    // and operations not listed get the line check alone.
    for (const Command& c : script->commands) {
        require(c.line >= 1 && static_cast<size_t>(c.line) <= lines);
        switch (c.op) {
            case Op::Wait:
            case Op::Until:
                require(std::isfinite(c.seconds) && c.seconds >= 0 && c.seconds <= kMaxScriptSeconds);
                if (c.op == Op::Until) require(knownScene(c.scene));
                break;
            case Op::Down: case Op::Move: case Op::Up: case Op::Cancel: case Op::Tap:
                require(pointInRange(c.p1));
                break;
            case Op::Drag:
                require(pointInRange(c.p1) && pointInRange(c.p2) && c.count >= 0);
                break;
            case Op::Wiggle:
                require(pointInRange(c.p1) && c.count >= 0);
                break;
            case Op::Capture:
                // The empty test has to come first, as front() on an empty string is undefined.
                // Refusing a leading slash and ".." keeps the name relative and without parent
                // steps, though it also rules out "a..b".
                require(!c.name.empty() && c.name.front() != '/' && c.name.find("..") == std::string::npos);
                break;
            default:
                break;
        }
    }
    return 0;
}
