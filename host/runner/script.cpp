/*
 * Turns script text into a list of commands, or into the first error with its file and line.
 * parseScript() cuts off one line at a time, strips its comment and hands the rest to parseLine(),
 * which splits it into words and picks the rule for the first one. Most rules keep an index of the
 * next unread word: parsePoint() moves it on and expectEnd() refuses what is left over. A failing
 * rule puts its reason in `why`, which parseScript() copies into the error.
 */
#include "host/runner/script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace loom::runner {

namespace {

struct Words {
    std::vector<std::string> list;
    // Spacing is not kept: a run of blanks in a log text becomes one space, and so does one inside
    // a host command's JSON strings.
    std::string rest(size_t from) const {  // words from `from` on, joined by one space
        std::string out;
        for (size_t i = from; i < list.size(); ++i) {
            if (!out.empty()) out += ' ';
            out += list[i];
        }
        return out;
    }
};

Words split(std::string_view line) {
    Words w;
    std::istringstream in{std::string(line)};
    std::string word;
    while (in >> word) w.list.push_back(word);
    return w;
}

// Any finite decimal number; NaN, infinities and overflow are refused.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A span of virtual time: from 0 to one day.
bool parseSeconds(const std::string& s, double& out) {
    double v = 0;
    if (!parseNumber(s, v) || v < 0 || v > kMaxScriptSeconds) return false;
    out = v;
    return true;
}

bool parseCount(const std::string& s, int& out) {
    double v = 0;
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. "10" and "1e1" both give 10; "2.5" is refused.
    if (!parseNumber(s, v) || v < 0 || v > 100000 || std::floor(v) != v) return false;
    out = static_cast<int>(v);
    return true;
}

// Reads a point at words[i] (one word "@path" or two numbers); advances i.
bool parsePoint(const Words& w, size_t& i, ScriptPoint& p, std::string& why) {
    if (i >= w.list.size()) {
        why = "a point is missing";
        return false;
    }
    const std::string& first = w.list[i];
    // split() yields no empty words, so there is a first character to read.
    if (first.front() == '@') {
        if (first.size() < 2) {
            why = "an empty node path";
            return false;
        }
        p.isPath = true;
        p.path = first.substr(1);
        ++i;
        return true;
    }
    double x = 0, y = 0;
    if (i + 1 >= w.list.size() || !parseNumber(first, x) || !parseNumber(w.list[i + 1], y)) {
        why = "a point is 'X Y' or '@path'";
        return false;
    }
    if (std::fabs(x) > kMaxScriptCoordinate || std::fabs(y) > kMaxScriptCoordinate) {
        why = "a point's coordinates lie within " + std::to_string(static_cast<int>(kMaxScriptCoordinate)) +
              " design points";
        return false;
    }
    p.at = {static_cast<float>(x), static_cast<float>(y)};
    i += 2;
    return true;
}

// Lives for one line only: it refers to parseLine()'s words and to the caller's command and
// reason. The caller drops the command when a rule returns false, so a half-filled one goes no
// further.
struct LineParser {
    const Words& w;
    Command& c;
    std::string& why;
    SceneNameCheck knownScene;

    bool expectEnd(size_t i) {
        if (i == w.list.size()) return true;
        why = "unexpected '" + w.list[i] + "'";
        return false;
    }

    bool wait() {
        if (w.list.size() != 2 || !parseSeconds(w.list[1], c.seconds)) {
            why = "wait takes one number of seconds from 0 to 86400 (one day)";
            return false;
        }
        return true;
    }

    bool until() {
        if (w.list.size() < 2) {
            why = "until needs a scene name";
            return false;
        }
        c.scene = w.list[1];
        // Without a check function any name passes; a misspelt one then shows up only as a
        // time-out during the run.
        if (knownScene && !knownScene(c.scene)) {
            why = "until: no scene class named '" + c.scene + "'";
            return false;
        }
        // Sixty seconds hold unless "within" replaces them.
        c.seconds = 60.0;
        size_t i = 2;
        // The order is fixed: "until Main within 5 ready" fails with unexpected 'ready'.
        if (i < w.list.size() && w.list[i] == "ready") {
            c.ready = true;
            ++i;
        }
        if (i < w.list.size() && w.list[i] == "within") {
            if (i + 1 >= w.list.size() || !parseSeconds(w.list[i + 1], c.seconds)) {
                why = "within takes a number of seconds from 0 to 86400 (one day)";
                return false;
            }
            i += 2;
        }
        return expectEnd(i);
    }

    bool touch() {
        size_t i = 1;
        return parsePoint(w, i, c.p1, why) && expectEnd(i);
    }

    bool drag() {
        size_t i = 1;
        if (!parsePoint(w, i, c.p1, why) || !parsePoint(w, i, c.p2, why)) return false;
        // The count is optional and follows both points: in "drag @a 10 20 5" the index goes from
        // 1 to 2 to 4, and word 4 is the count. Without it ten moves are made.
        c.count = 10;
        if (i < w.list.size()) {
            if (!parseCount(w.list[i], c.count)) {
                why = "drag's move count is a whole number";
                return false;
            }
            ++i;
        }
        return expectEnd(i);
    }

    bool wiggle() {
        size_t i = 1;
        if (!parsePoint(w, i, c.p1, why)) return false;
        if (i >= w.list.size() || !parseCount(w.list[i], c.count)) {
            why = "wiggle takes a point and a whole number of moves";
            return false;
        }
        return expectEnd(i + 1);
    }
};

bool parseLine(std::string_view raw, Command& c, std::string& why, SceneNameCheck knownScene) {
    // The host command's JSON may hold '#': only a '#' at a word start begins a comment
    // outside it, so cut comments before splitting only for other commands.
    Words w = split(raw);
    if (w.list.empty()) return true;
    const std::string& verb = w.list[0];
    LineParser p{w, c, why, knownScene};
    if (verb == "wait") { c.op = Op::Wait; return p.wait(); }
    if (verb == "until") { c.op = Op::Until; return p.until(); }
    if (verb == "down") { c.op = Op::Down; return p.touch(); }
    if (verb == "move") { c.op = Op::Move; return p.touch(); }
    if (verb == "up") { c.op = Op::Up; return p.touch(); }
    if (verb == "cancel") { c.op = Op::Cancel; return p.touch(); }
    if (verb == "tap") { c.op = Op::Tap; return p.touch(); }
    if (verb == "drag") { c.op = Op::Drag; return p.drag(); }
    if (verb == "wiggle") { c.op = Op::Wiggle; return p.wiggle(); }
    if (verb == "back") { c.op = Op::Back; return p.expectEnd(1); }
    if (verb == "capture") {
        c.op = Op::Capture;
        if (w.list.size() != 2) {
            why = "capture takes one file name";
            return false;
        }
        c.name = w.list[1];
        // Runner appends this name to the capture directory and a slash. Any ".." is refused, even
        // within a name such as "a..b.png"; a relative subdirectory passes.
        if (c.name.find("..") != std::string::npos || c.name.front() == '/') {
            why = "capture files stay inside the capture directory";
            return false;
        }
        return true;
    }
    if (verb == "log") { c.op = Op::Log; c.name = w.rest(1); return true; }
    if (verb == "host") {
        c.op = Op::Host;
        if (w.list.size() < 2) {
            why = "host needs a method name";
            return false;
        }
        c.name = w.list[1];
        // Empty when the line holds only the method name; the text is not checked as JSON here.
        c.json = w.rest(2);
        return true;
    }
    why = "unknown command '" + verb + "'";
    return false;
}

// Strips a comment: '#' at the start of the line or after white space, outside a
// host command's JSON text (which may contain '#' in strings).
std::string_view stripComment(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    if (line[start] == '#') return {};
    bool isHost = line.substr(start, 5) == "host " || line.substr(start, 5) == "host\t";
    bool isLog = line.substr(start, 4) == "log " || line.substr(start, 4) == "log\t";
    // These two take free text, so a '#' in it stays, even after a space.
    if (isHost || isLog) return line;
    for (size_t i = start; i < line.size(); ++i) {
        // A '#' at `start` has already returned, so i - 1 stays inside the line. "tap 10 20 # ok"
        // is cut at the '#', while "tap @panel/#3" stays whole because a slash comes before it.
        if (line[i] == '#' && (line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    }
    return line;
}

}  // namespace

std::string ScriptError::text() const { return file + ":" + std::to_string(line) + ": " + message; }

const char* opName(Op op) {
    switch (op) {
        case Op::Wait: return "wait";
        case Op::Until: return "until";
        case Op::Down: return "down";
        case Op::Move: return "move";
        case Op::Up: return "up";
        case Op::Cancel: return "cancel";
        case Op::Tap: return "tap";
        case Op::Drag: return "drag";
        case Op::Wiggle: return "wiggle";
        case Op::Back: return "back";
        case Op::Host: return "host";
        case Op::Capture: return "capture";
        case Op::Log: return "log";
    }
    return "?";
}

std::optional<Script> parseScript(std::string_view text, std::string file, ScriptError* error,
                                  SceneNameCheck knownScene) {
    Script script;
    script.file = file;
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // The last line may lack its newline: npos then takes all that is left, and the text
        // becomes empty, which ends the loop.
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // Counted before blank and comment lines are skipped, so errors name the line an editor
        // shows.
        ++lineNo;
        // A blank line with a CRLF end would otherwise not count as blank below, where the test
        // knows only space and tab.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = stripComment(line);
        Command c;
        // Kept for Runner, which names this line when the command fails during the run.
        c.line = lineNo;
        std::string why;
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (!parseLine(line, c, why, knownScene)) {
            if (error) *error = {file, lineNo, why};
            return std::nullopt;
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

}  // namespace loom::runner
