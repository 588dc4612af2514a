/*
 * Tests the small float vector types: their printed text, equality and hash by bit pattern, and
 * the colour aliases on Vec4. Equality compares raw bits, so 0.0 and -0.0 differ and a NaN equals
 * only a NaN with identical bits. The hash, by contrast, maps every NaN to one value before
 * mixing.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"

namespace engine {
namespace {

TEST(Vec, PrintedForms) {
    EXPECT_EQ(Vec3(1, 2, 3).toString(), "Vec3(_x=1.0, _y=2.0, _z=3.0)");
    // Printed components always carry a decimal point and keep the sign of zero, and NaN and
    // infinity print as words.
    EXPECT_EQ(Vec2(0.5f, -0.0f).toString(), "Vec2(_x=0.5, _y=-0.0)");
    EXPECT_EQ(Vec4(0, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.1f).toString(),
              "Vec4(_x=0.0, _y=NaN, _z=Infinity, _w=0.1)");
}

TEST(Vec, EqualityAndHashByBitPattern) {
    EXPECT_FALSE(Vec2(0.0f, 1) == Vec2(-0.0f, 1));
    EXPECT_NE(Vec2(0.0f, 1).hashCode(), Vec2(-0.0f, 1).hashCode());
    EXPECT_TRUE(Vec4(1, 2, 3, 4) == Vec4(1, 2, 3, 4));
    EXPECT_EQ(Vec4(1, 2, 3, 4).hashCode(), Vec4(1, 2, 3, 4).hashCode());

    // Every NaN hashes as the canonical one, but equality still compares the bits.
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    const float other = std::bit_cast<float>(0x7FC00001u);
    EXPECT_TRUE(Vec2(quiet, 0) == Vec2(quiet, 0));
    EXPECT_FALSE(Vec2(quiet, 0) == Vec2(other, 0));
    EXPECT_EQ(Vec2(quiet, 0).hashCode(), Vec2(other, 0).hashCode());

    // h = 31 x bits(x) + bits(y) in wrapping 32-bit arithmetic.
    const std::uint32_t expected = 31u * std::bit_cast<std::uint32_t>(1.0f) + std::bit_cast<std::uint32_t>(2.0f);
    // The wrapped unsigned result is read as signed, because hashCode returns int32.
    EXPECT_EQ(Vec2(1, 2).hashCode(), static_cast<std::int32_t>(expected));
}

TEST(Vec, AliasesShareTheirComponent) {
    Vec4 c(0, 0, 0, 0);
    c.setR(0.25f);
    c.setG(0.5f);
    c.setB(0.75f);
    c.setA(1.0f);
    EXPECT_EQ(c, Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    // r, g, b and a read and write the same storage as x, y, z and w.
    EXPECT_EQ(c.x(), c.r());
    EXPECT_EQ(c.w(), 1.0f);
    EXPECT_EQ(c.copy(1, 2, 3, 4), Vec4(1, 2, 3, 4));
}

}  // namespace
}  // namespace engine
