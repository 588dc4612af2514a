/*
 * Checks app::floatToHalf against IEEE 754 half encodings: signed zeros, round to nearest with
 * ties to even, overflow to infinity, subnormals and NaN.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Veltora_3D/renderer/Half.h"

namespace {

TEST(HalfTest, RoundsToTheNearestHalf) {
    struct Case {
        float in;
        std::uint16_t out;
    } cases[] = {
        {0.0f, 0x0000},         {-0.0f, 0x8000},        {1.0f, 0x3C00},          {-2.0f, 0xC000},
        {0.45f, 0x3733},        {65504.0f, 0x7BFF},     {65520.0f, 0x7C00},      {1e10f, 0x7C00},
        {5.9604645e-8f, 0x0001}, {2.9802322e-8f, 0x0000}, {6.1035156e-5f, 0x0400}, {1.0009766f, 0x3C01},
        {1.00048828125f, 0x3C00},  // halfway between 0x3C00 and 0x3C01: to even
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const auto& c : cases) EXPECT_EQ(app::floatToHalf(c.in), c.out) << c.in;
    // NaN bits are not fixed: only an all-ones exponent with a nonzero mantissa is required, which
    // keeps NaN from reading as infinity.
    EXPECT_EQ(app::floatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x7C00, 0x7C00);
    EXPECT_NE(app::floatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x3FF, 0);
}

}  // namespace
