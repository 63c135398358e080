/*
 * Builds one JSON object as text and hands it to a single process-wide sink. An event opens with
 * the time and its name, each field call appends a comma, a key and a value, and emit closes the
 * object and delivers it. Without a sink the text is still built, then dropped by emit.
 */
#include "engine/core/trace.h"

#include <cmath>
#include <cstdio>

#include "engine/core/clock.h"

namespace loom {

namespace {
Trace::Sink& traceSink() {
    static Trace::Sink s;
    return s;
}
}  // namespace

void Trace::setSink(Sink sink) { traceSink() = std::move(sink); }
bool Trace::enabled() { return static_cast<bool>(traceSink()); }

std::string Trace::quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and get escaped as
    // control characters; they pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

std::string Trace::number(double value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) return "null";
    char buf[32];
    // Values come from floats: 7 significant digits read back exactly, and keep
    // 0.95 from printing as 0.949999988.
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

Trace::Event::Event(std::string_view ev) {
    char buf[48];
    // The time is taken here, when the event is created, not when it is emitted.
    std::snprintf(buf, sizeof buf, "{\"t\":%.3f,\"ev\":", Clock::now());
    body_ = buf;
    body_ += quote(ev);
}

void Trace::Event::key(std::string_view k) {
    body_.push_back(',');
    body_ += quote(k);
    body_.push_back(':');
}

Trace::Event& Trace::Event::str(std::string_view k, std::string_view value) {
    key(k);
    body_ += quote(value);
    return *this;
}

Trace::Event& Trace::Event::num(std::string_view k, double value) {
    key(k);
    body_ += number(value);
    return *this;
}

Trace::Event& Trace::Event::integer(std::string_view k, long long value) {
    key(k);
    body_ += std::to_string(value);
    return *this;
}

Trace::Event& Trace::Event::boolean(std::string_view k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

Trace::Event& Trace::Event::null(std::string_view k) {
    key(k);
    body_ += "null";
    return *this;
}

Trace::Event& Trace::Event::raw(std::string_view k, std::string_view json) {
    key(k);
    // An empty value would leave the key with nothing after it and break the line.
    body_ += json.empty() ? std::string_view("null") : json;
    return *this;
}

void Trace::Event::emit() {
    auto& sink = traceSink();
    if (!sink) return;
    // The brace goes into body_ itself, so an event is meant to be emitted once.
    body_.push_back('}');
    sink(body_);
}

}  // namespace loom
