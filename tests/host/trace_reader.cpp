/*
 * Parses the whole JSONL text once, in the constructor, then answers each query with a linear scan
 * over the stored events, which stay in line order. first(), sceneAt() and soundAt() build on
 * find(), while between() scans by itself. Results are copies, so they outlive the reader.
 */
#include "host/trace_reader.h"

#include <jansson.h>

std::string TraceEvent::get(const std::string& key) const {
    for (const auto& [k, v] : fields) {
        if (k == key) return v;
    }
    return "";
}

TraceReader::TraceReader(const std::string& jsonl) {
    size_t start = 0;
    while (start < jsonl.size()) {
        size_t end = jsonl.find('\n', start);
        // A last line without a newline is still read; start then passes the size and ends the
        // loop.
        if (end == std::string::npos) end = jsonl.size();
        std::string line = jsonl.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        json_error_t err;
        json_t* root = json_loads(line.c_str(), 0, &err);
        // json_loads gives null for broken text; the check and json_decref both accept null, so
        // one branch covers that and arrays.
        if (!json_is_object(root)) {
            ++bad_;
            json_decref(root);
            continue;
        }
        TraceEvent e;
        e.line = line;
        // Without a numeric "t" the event keeps time 0.0.
        if (json_t* t = json_object_get(root, "t"); json_is_number(t)) e.t = json_number_value(t);
        const char* key;
        json_t* value;
        json_object_foreach(root, key, value) {
            if (json_is_string(value)) e.fields.emplace_back(key, json_string_value(value));
        }
        e.ev = e.get("ev");
        events_.push_back(std::move(e));
        json_decref(root);
    }
}

std::vector<TraceEvent> TraceReader::find(const std::string& ev, const std::string& key, const std::string& value,
                                          double from) const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : events_) {
        // The 1e-9 absorbs rounding, so an event at exactly a computed `from` is kept.
        if (e.t + 1e-9 < from || (!ev.empty() && e.ev != ev)) continue;
        // An empty value switches the filter off, so it can't select events lacking the member.
        if (!key.empty() && !value.empty() && e.get(key) != value) continue;
        out.push_back(e);
    }
    return out;
}

std::optional<TraceEvent> TraceReader::first(const std::string& ev, const std::string& key, const std::string& value,
                                             double from) const {
    std::vector<TraceEvent> all = find(ev, key, value, from);
    if (all.empty()) return std::nullopt;
    return all.front();
}

std::optional<double> TraceReader::sceneAt(const std::string& name, const std::string& phase, double from) const {
    // find() matches one member only, so the phase is checked here.
    for (const TraceEvent& e : find("scene", "name", name, from)) {
        if (e.get("phase") == phase) return e.t;
    }
    return std::nullopt;
}

std::optional<double> TraceReader::soundAt(const std::string& file, double from) const {
    if (auto e = first("sound", "file", file, from)) return e->t;
    return std::nullopt;
}

std::vector<TraceEvent> TraceReader::between(double from, double to) const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : events_) {
        if (e.t + 1e-9 >= from && e.t <= to + 1e-9) out.push_back(e);
    }
    return out;
}
