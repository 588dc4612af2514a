/*
 * Prints floats and doubles in the engine's number form. It takes the shortest round-trip
 * scientific digits from std::to_chars and lays them out again, either as plain decimal or as a
 * mantissa with an E exponent.
 */
#include "engine/common/Values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace engine {
namespace {

// Lays out the shortest round-trip digits the way the engine prints numbers: plain decimal with at
// least one fractional digit for 1e-3 <= |v| < 1e7, else d.dddE<exp>.
template <typename F>
std::string format(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == F(0)) return std::signbit(value) ? "-0.0" : "0.0";

    char buf[64];
    // With no precision given, scientific to_chars yields the shortest digits that read back to
    // the same value; for example, 1234.5f becomes "1.2345e+03".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());

    std::string out = negative ? "-" : "";
    F magnitude = std::fabs(value);
    if (magnitude >= F(1e-3) && magnitude < F(1e7)) {
        if (exponent >= 0) {
            // 1234.5 has digits 12345 and exponent 3, so it keeps four integer digits and prints
            // "1234.5". 100 has digit 1, which is padded to "100" and printed as "100.0".
            std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
            while (digits.size() < intLen) digits += '0';
            out += digits.substr(0, intLen);
            out += '.';
            out += intLen < digits.size() ? digits.substr(intLen) : "0";
        } else {
            // 0.00125 has digits 125 and exponent -3, so two zeros follow the point: "0.00125".
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        // 1.5e7 prints as "1.5E7"; a single digit gets ".0", as in "1.0E-4".
        out += digits[0];
        out += '.';
        out += digits.size() > 1 ? digits.substr(1) : "0";
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

}  // namespace

std::string formatFloat(float value) { return format(value); }
std::string formatDouble(double value) { return format(value); }

}  // namespace engine
