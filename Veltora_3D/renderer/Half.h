// Conversion of 32-bit floats to the nearest 16-bit float (round half to even, subnormals kept,
// overflow to infinity, NaN stays NaN), as the uniform packing and the vignette colours need.
#pragma once

#include <bit>
#include <cstdint>

namespace app {

constexpr std::uint16_t floatToHalf(float value) {
    const std::uint32_t x = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = static_cast<std::uint16_t>((x >> 16) & 0x8000u);
    const std::uint32_t exp = (x >> 23) & 0xFFu;
    std::uint32_t mant = x & 0x7FFFFFu;
    if (exp == 0xFF) return static_cast<std::uint16_t>(sign | 0x7C00u | (mant ? 0x200u | (mant >> 13) : 0u));
    const std::int32_t e = static_cast<std::int32_t>(exp) - 127 + 15;
    if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (e <= 0) {
        if (e < -10) return sign;
        mant |= 0x800000u;
        const std::uint32_t shift = static_cast<std::uint32_t>(14 - e);
        std::uint32_t h = mant >> shift;
        const std::uint32_t rest = mant & ((1u << shift) - 1u);
        const std::uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (h & 1u))) ++h;
        return static_cast<std::uint16_t>(sign | h);
    }
    std::uint32_t h = static_cast<std::uint32_t>(e) << 10 | mant >> 13;
    const std::uint32_t rest = mant & 0x1FFFu;
    // A carry out of the mantissa correctly moves to the next exponent (up to infinity).
    if (rest > 0x1000u || (rest == 0x1000u && (h & 1u))) ++h;
    return static_cast<std::uint16_t>(sign | h);
}

}  // namespace app
