// Helpers for the engine's value records: equality of floats by bit pattern, the 31 x h hash in
// wrapping 32-bit arithmetic, and the printed form of numbers (shortest round-trip decimal with
// ".0" for whole numbers, scientific form outside [1e-3, 1e7), "NaN", "Infinity").
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace engine {

// IEEE single bit pattern with every NaN taken as 0x7FC00000: the hash contribution of a float.
constexpr std::uint32_t floatHashBits(float f) {
    return f != f ? 0x7FC00000u : std::bit_cast<std::uint32_t>(f);
}

// Equality of record fields: same 32-bit pattern (0.0 != -0.0, a NaN equals the same NaN).
constexpr bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// Folds further field hashes into h as 31 x h + field, wrapping.
constexpr std::uint32_t hashStep(std::uint32_t h, std::uint32_t field) { return 31u * h + field; }

constexpr std::int32_t toSignedHash(std::uint32_t h) { return static_cast<std::int32_t>(h); }

// Hash of a list: starts at 1, then 31 x h + each element's hash (0 for an absent element).
template <typename Range, typename ElementHash>
std::uint32_t listHash(const Range& range, ElementHash elementHash) {
    std::uint32_t h = 1;
    for (const auto& e : range) h = hashStep(h, elementHash(e));
    return h;
}

std::string formatFloat(float value);
std::string formatDouble(double value);

}  // namespace engine
