// The values a user default can hold: Boolean, 64-bit integer, double and text. Typed reads
// convert between the two number kinds only where no information is lost; anything else is a
// wrong-typed value, reported with a text that names the key, what is stored and what was wanted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace defaults {

using Value = std::variant<bool, std::int64_t, double, std::string>;

enum class ValueType { Boolean, Integer, Double, Text };

ValueType typeOf(const Value& value);
// "a Boolean", "an integer", "a number", "a text".
const char* typeName(ValueType type);
// The value as a reader would write it: true, 30, 0.7, "Baloo" (quoted, escaped).
std::string describe(const Value& value);

// A typed read: a value, or nothing (no entry), or an error saying why the entry does not convert.
template <class T>
struct Read {
    std::optional<T> value;
    std::string error;
};

// Converts `value` to T (bool, std::int64_t, double or std::string). An integer reads as a double;
// a double reads as an integer only when it is whole and in range. `key` names the entry in the error.
template <class T>
Read<T> convert(const std::string& key, const Value& value);

template <class T>
constexpr ValueType valueTypeOf();
template <> constexpr ValueType valueTypeOf<bool>() { return ValueType::Boolean; }
template <> constexpr ValueType valueTypeOf<std::int64_t>() { return ValueType::Integer; }
template <> constexpr ValueType valueTypeOf<double>() { return ValueType::Double; }
template <> constexpr ValueType valueTypeOf<std::string>() { return ValueType::Text; }

}  // namespace defaults
