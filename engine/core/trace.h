#pragma once
// The run's trace: JSON Lines, one event an object, written by the engine's own
// services (director, audio, store, bridge, timelines, net, log). Off unless a host
// gives it a sink.

#include <functional>
#include <string>
#include <string_view>

namespace loom {

class Trace {
public:
    using Sink = std::function<void(const std::string& line)>;

    static void setSink(Sink sink);
    static bool enabled();

    // Builds one event; `emit` writes it with the current virtual time first.
    class Event {
    public:
        explicit Event(std::string_view ev);
        Event& str(std::string_view key, std::string_view value);
        Event& num(std::string_view key, double value);
        Event& integer(std::string_view key, long long value);
        Event& boolean(std::string_view key, bool value);
        Event& null(std::string_view key);
        // `json` must be a complete JSON value (object, array, literal).
        Event& raw(std::string_view key, std::string_view json);
        void emit();

    private:
        void key(std::string_view k);
        std::string body_;
    };

    static Event event(std::string_view ev) { return Event(ev); }

    // JSON string literal for `text`, quotes included.
    static std::string quote(std::string_view text);
    // Shortest decimal form that reads back to the same float ("0.5", "1", "0.95").
    static std::string number(double value);
};

}  // namespace loom
