// The engine's arithmetic rules, in one place so that no code relies on C++'s undefined or
// implementation-defined cases: float to int truncates and saturates (NaN gives 0), integer
// division by zero raises ArithmeticError, int overflow wraps, and float min/max propagate NaN and
// order -0.0 below 0.0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/common/Errors.h"

namespace engine {

// Rounds toward zero, saturates at the int32 limits, NaN gives 0.
template <typename F>
constexpr std::int32_t toInt(F value) {
    static_assert(std::is_floating_point_v<F>);
    if (value != value) return 0;
    if (value >= F(2147483647.0)) return std::numeric_limits<std::int32_t>::max();
    if (value <= F(-2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

constexpr std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncating division; INT_MIN / -1 wraps to INT_MIN.
constexpr std::int32_t idiv(std::int32_t a, std::int32_t b) {
    if (b == 0) throw ArithmeticError("/ by zero");
    if (b == -1) return wrapSub(0, a);
    return a / b;
}

// Remainder with the sign of the dividend.
constexpr std::int32_t irem(std::int32_t a, std::int32_t b) {
    if (b == 0) throw ArithmeticError("/ by zero");
    if (b == -1) return 0;
    return a % b;
}

// min/max of floats: NaN when either is NaN; -0.0 is below 0.0.
template <typename F>
constexpr F fmin(F a, F b) {
    if (a != a) return a;
    if (b != b) return b;
    if (a == b && a == F(0)) return std::signbit(a) ? a : b;
    return a < b ? a : b;
}
template <typename F>
constexpr F fmax(F a, F b) {
    if (a != a) return a;
    if (b != b) return b;
    if (a == b && a == F(0)) return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

}  // namespace engine
