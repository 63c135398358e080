/*
 * Formats printf-style messages and passes each one to the trace when that is on, then to either
 * the installed sink or stderr. The level helpers finish the text first and leave the routing to
 * write. The sink and the console threshold are process-wide state.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <vector>

#include "engine/core/trace.h"

namespace loom::log {

namespace {
// A function-local static is built on first use, so logging works even from another file's static
// initialiser.
Sink& sink() {
    static Sink s;
    return s;
}
LogLevel& consoleLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}
}  // namespace

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void setSink(Sink s) { sink() = std::move(s); }
void setConsoleLevel(LogLevel level) { consoleLevel() = level; }

void write(LogLevel level, std::string_view text) {
    if (Trace::enabled()) {
        Trace::event("log").str("text", text).str("level", levelName(level)).emit();
    }
    // The sink is tried before the threshold, so it receives every level. Setting an empty Sink
    // brings stderr output back.
    if (sink()) {
        sink()(level, text);
        return;
    }
    if (level >= consoleLevel()) {
        std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(text.size()), text.data());
    }
}

std::string formatv(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // Measuring consumes an argument list, hence the copy. For "x = %d" with 42, n is 6 and the
    // second pass gets 7 bytes, the last being the string's own terminator slot.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = formatv(fmt, args);
    va_end(args);
    return s;
}

#define LOOM_LOG_FN(name, level)            \
    void name(const char* fmt, ...) {       \
        va_list args;                       \
        va_start(args, fmt);                \
        std::string s = formatv(fmt, args); \
        va_end(args);                       \
        write(level, s);                    \
    }

LOOM_LOG_FN(debug, LogLevel::Debug)
LOOM_LOG_FN(info, LogLevel::Info)
LOOM_LOG_FN(warning, LogLevel::Warning)
LOOM_LOG_FN(error, LogLevel::Error)

#undef LOOM_LOG_FN

}  // namespace loom::log
