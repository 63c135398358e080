#pragma once
// The runner's JSONL trace read back for the levels' playthrough tests: one event a
// line, with its time, kind and the string members, and look-ups by kind, name or file,
// phase and time.

#include <optional>
#include <string>
#include <vector>

struct TraceEvent {
    double t = 0.0;
    std::string ev;  // "scene", "sound", "anim", "log", "end", ...
    // Every string member of the line ("name", "phase", "file", "kind", ...).
    std::vector<std::pair<std::string, std::string>> fields;
    std::string line;  // the line as written

    // The string member, or "" when the line has none.
    std::string get(const std::string& key) const;
};

class TraceReader {
public:
    // Lines that are no JSON object are skipped and counted in badLines().
    explicit TraceReader(const std::string& jsonl);

    const std::vector<TraceEvent>& events() const { return events_; }
    int badLines() const { return bad_; }

    // Events of kind `ev` whose `key` member is `value` (any when value is empty), from
    // time `from` on.
    std::vector<TraceEvent> find(const std::string& ev, const std::string& key = "", const std::string& value = "",
                                 double from = 0.0) const;
    std::optional<TraceEvent> first(const std::string& ev, const std::string& key = "",
                                    const std::string& value = "", double from = 0.0) const;
    // When a scene reached the phase ("ready", ...), the first time from `from` on.
    std::optional<double> sceneAt(const std::string& name, const std::string& phase = "ready",
                                  double from = 0.0) const;
    // When the sound file was played, the first time from `from` on.
    std::optional<double> soundAt(const std::string& file, double from = 0.0) const;
    // The events in [from, to].
    std::vector<TraceEvent> between(double from, double to) const;

private:
    std::vector<TraceEvent> events_;
    int bad_ = 0;
};
