#pragma once
// One saved setting: a bool, integer, float or string, and how each reads as another
// type when the game asks for one it was not written as.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace loom {

// The order of the alternatives is the order of StoreType.
using StoreValue = std::variant<bool, int, float, std::string>;

enum class StoreType { Bool, Integer, Float, String };

inline StoreType storeTypeOf(const StoreValue& value) { return static_cast<StoreType>(value.index()); }
// "bool", "integer", "float", "string": the names the trace and the settings file use.
const char* storeTypeName(StoreType type);
std::optional<StoreType> storeTypeFromName(std::string_view name);

// A value read as another type: int <-> bool <-> float, a string as a number only when
// all of it parses. Nothing when there is no sensible reading (the caller's default).
std::optional<bool> storeReadBool(const StoreValue& value);
std::optional<int> storeReadInt(const StoreValue& value);
std::optional<float> storeReadFloat(const StoreValue& value);
std::optional<std::string> storeReadString(const StoreValue& value);

}  // namespace loom
