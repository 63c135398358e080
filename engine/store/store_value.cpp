/*
 * Turns a saved value into the type a caller asks for, and store types into names and back. The
 * bool, int and float readers switch on the type the value was written as: numbers convert
 * directly, while strings go through two parsers that accept a text only when the whole of it is a
 * number. Whatever cannot be converted comes back as an empty optional, so the caller has a single
 * case to handle. Narrowing to int or float goes through range checks first.
 */
#include "engine/store/store_value.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace loom {

namespace {

// Indexed by the number of the StoreType, so the names must stand in the enum's order. A new type
// also needs the loop bound in storeTypeFromName raised.
constexpr const char* kTypeNames[] = {"bool", "integer", "float", "string"};

// Takes plain decimal digits with an optional minus. from_chars stops at the first character it
// cannot use, so the end check is what refuses "12px"; a number too large for long long sets ec.
std::optional<long long> parseInteger(std::string_view text) {
    long long out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return out;
}

// strtod rather than from_chars: not every Android C++ library parses floats with the latter.
std::optional<double> parseReal(std::string_view text) {
    // strtod skips leading white space, which would let " 1" through. The cast keeps isspace
    // defined for bytes above 127 where char is signed.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // strtod needs a terminating zero, which a string_view does not promise.
    std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    double out = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || errno == ERANGE) return std::nullopt;
    return out;
}

// A finite double beyond float's range, such as 1e39, is refused before the cast; infinity and NaN
// pass through.
std::optional<float> realToFloat(double value) {
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(value);
}

// Truncates toward zero, like the game's own casts; NaN and out-of-range have no reading.
std::optional<int> realToInt(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // Truncated before the range check, so 2147483647.9 still reads as 2147483647.
    double t = std::trunc(value);
    if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(t);
}

// A whole number outside int, such as "3000000000", ends here without a second try. Other text
// gets a try as a real: "2.9" gives 2 and "1e3" gives 1000.
std::optional<int> textToInt(std::string_view text) {
    if (auto n = parseInteger(text)) {
        if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(*n);
    }
    if (auto r = parseReal(text)) return realToInt(*r);
    return std::nullopt;
}

}  // namespace

const char* storeTypeName(StoreType type) { return kTypeNames[static_cast<int>(type)]; }

std::optional<StoreType> storeTypeFromName(std::string_view name) {
    for (int i = 0; i < 4; ++i) {
        if (name == kTypeNames[i]) return static_cast<StoreType>(i);
    }
    return std::nullopt;
}

std::optional<bool> storeReadBool(const StoreValue& value) {
    switch (storeTypeOf(value)) {
        case StoreType::Bool: return std::get<bool>(value);
        case StoreType::Integer: return std::get<int>(value) != 0;
        case StoreType::Float: {
            float f = std::get<float>(value);
            if (std::isnan(f)) return std::nullopt;
            return f != 0.f;
        }
        case StoreType::String: {
            const std::string& s = std::get<std::string>(value);
            if (s == "true") return true;
            if (s == "false") return false;
            // "0.0" reads as false and "2" as true; "yes" or "True" has no reading.
            if (auto r = parseReal(s); r && !std::isnan(*r)) return *r != 0.0;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<int> storeReadInt(const StoreValue& value) {
    switch (storeTypeOf(value)) {
        case StoreType::Bool: return std::get<bool>(value) ? 1 : 0;
        case StoreType::Integer: return std::get<int>(value);
        case StoreType::Float: return realToInt(std::get<float>(value));
        case StoreType::String: return textToInt(std::get<std::string>(value));
    }
    return std::nullopt;
}

std::optional<float> storeReadFloat(const StoreValue& value) {
    switch (storeTypeOf(value)) {
        case StoreType::Bool: return std::get<bool>(value) ? 1.f : 0.f;
        // A float holds whole numbers exactly up to 16777216; past that the result may be rounded,
        // as 16777217 is.
        case StoreType::Integer: return static_cast<float>(std::get<int>(value));
        case StoreType::Float: return std::get<float>(value);
        case StoreType::String: {
            if (auto r = parseReal(std::get<std::string>(value))) return realToFloat(*r);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Numbers are not turned into text: a string read of a number key is a slip in the
// game's code, and the default it passes says more than a formatted number would.
std::optional<std::string> storeReadString(const StoreValue& value) {
    if (storeTypeOf(value) != StoreType::String) return std::nullopt;
    return std::get<std::string>(value);
}

}  // namespace loom
