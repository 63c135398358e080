#pragma once
// The one log. Lines keep their exact text ("selected  = %d" stays as written);
// each line also goes into the run's trace as a "log" event.

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace loom {

enum class LogLevel { Debug, Info, Warning, Error };

namespace log {

void write(LogLevel level, std::string_view text);
void debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatv(const char* format, va_list args);
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where lines go besides the trace: stderr by default; tests may capture them.
using Sink = std::function<void(LogLevel, std::string_view)>;
void setSink(Sink sink);
// Lines below this level are dropped from stderr (they still reach the trace).
void setConsoleLevel(LogLevel level);

const char* levelName(LogLevel level);

}  // namespace log
}  // namespace loom
