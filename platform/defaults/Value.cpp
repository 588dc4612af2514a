// Values of user defaults: see Value.h.
#include "platform/defaults/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace defaults {

// This relies on the variant's alternatives, bool, int64, double and string, having the same order
// as the ValueType enumerators.
ValueType typeOf(const Value& value) { return static_cast<ValueType>(value.index()); }

const char* typeName(ValueType type) {
    switch (type) {
        case ValueType::Boolean: return "a Boolean";
        case ValueType::Integer: return "an integer";
        case ValueType::Double: return "a number";
        case ValueType::Text: return "a text";
    }
    // Reached only for a value outside the four enumerators.
    return "a value";
}

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// to_chars without a format gives the shortest text that reads back to the same double: 0.7 gives
// "0.7" and 30.0 gives "30".
std::string shortestDouble(double d) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, result.ptr);
}

// For key "size" holding 2.5 read as an integer, the error reads: the value stored under "size" is
// a number, 2.5, not an integer.
template <class T>
Read<T> wrongType(const std::string& key, const Value& value) {
    return {std::nullopt, "the value stored under \"" + key + "\" is " + typeName(typeOf(value)) + ", " +
                              describe(value) + ", not " + typeName(valueTypeOf<T>())};
}

}  // namespace

std::string describe(const Value& value) {
    switch (typeOf(value)) {
        case ValueType::Boolean: return std::get<bool>(value) ? "true" : "false";
        case ValueType::Integer: return std::to_string(std::get<std::int64_t>(value));
        case ValueType::Double: return shortestDouble(std::get<double>(value));
        case ValueType::Text: return quoted(std::get<std::string>(value));
    }
    return {};
}

template <>
Read<bool> convert<bool>(const std::string& key, const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) return {*b, {}};
    return wrongType<bool>(key, value);
}

template <>
Read<std::int64_t> convert<std::int64_t>(const std::string& key, const Value& value) {
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) return {*i, {}};
    if (const double* d = std::get_if<double>(&value)) {
        // 2^63 itself is out of range; every whole double below it in magnitude fits.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0) {
            return {static_cast<std::int64_t>(*d), {}};
        }
    }
    return wrongType<std::int64_t>(key, value);
}

template <>
Read<double> convert<double>(const std::string& key, const Value& value) {
    if (const double* d = std::get_if<double>(&value)) return {*d, {}};
    // Any integer reads as a double.
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) return {static_cast<double>(*i), {}};
    return wrongType<double>(key, value);
}

template <>
Read<std::string> convert<std::string>(const std::string& key, const Value& value) {
    // Only text reads as text; a number or Boolean is never turned into one.
    if (const std::string* s = std::get_if<std::string>(&value)) return {*s, {}};
    return wrongType<std::string>(key, value);
}

}  // namespace defaults
