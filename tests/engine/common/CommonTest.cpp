/*
 * Checks the engine's shared helpers: enum reflection generated by ENGINE_ENUM, float and double
 * text formatting, bit-level float hashing, integer and float arithmetic rules, and the global
 * random source. The random source is process-wide state: the last test seeds it, then scripts it,
 * and resets the script to nullptr so later tests draw normally again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/common/Arithmetic.h"
#include "engine/common/Enum.h"
#include "engine/common/Random.h"
#include "engine/common/Values.h"

namespace engine {
namespace {

// Three entries in mixed naming styles show that names are reproduced exactly as declared, not
// recased.
ENGINE_ENUM(Sample, FIRST, SECOND_ONE, Third)

TEST(Enum, NamesOrdinalsAndEntriesKeepDeclarationOrder) {
    EXPECT_EQ(name(Sample::FIRST), "FIRST");
    EXPECT_EQ(name(Sample::SECOND_ONE), "SECOND_ONE");
    EXPECT_EQ(name(Sample::Third), "Third");
    EXPECT_EQ(ordinal(Sample::Third), 2);
    ASSERT_EQ(entries<Sample>().size(), 3u);
    EXPECT_EQ(entries<Sample>()[1], Sample::SECOND_ONE);
    // values returns a fresh copy on each call, so editing fresh must leave the next call's first
    // entry as FIRST.
    auto fresh = values<Sample>();
    fresh[0] = Sample::Third;
    EXPECT_EQ(values<Sample>()[0], Sample::FIRST);
    EXPECT_EQ(entryNamed<Sample>("Third"), Sample::Third);
    // Name lookup is case sensitive, and 3 is one past the last ordinal, so both lookups give an
    // empty optional rather than throwing.
    EXPECT_FALSE(entryNamed<Sample>("third").has_value());
    EXPECT_FALSE(entryAt<Sample>(3).has_value());
}

TEST(Values, FloatsPrintInShortestRoundTripForm) {
    // Whole numbers keep a trailing .0, while large or tiny magnitudes switch to an E exponent, as
    // 1.0E7 and 1.5E-4 show; 1234567.0 still prints plainly.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {1.0f, "1.0"},          {2.5f, "2.5"},         {0.0f, "0.0"},          {-0.0f, "-0.0"},
        {0.1f, "0.1"},          {-3.0f, "-3.0"},       {100.0f, "100.0"},      {0.001f, "0.001"},
        {1.0e7f, "1.0E7"},      {1.5e-4f, "1.5E-4"},   {1234567.0f, "1234567.0"},
        {3.1415925f, "3.1415925"}, {-4.371139e-8f, "-4.371139E-8"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFloat(c.value), c.text) << c.text;
    EXPECT_EQ(formatDouble(0.25), "0.25");
}

TEST(Values, HashBitsCanonicaliseNaNAndSeparateSignedZero) {
    // A NaN built with a payload still hashes to one canonical pattern, while the two zeros, equal
    // under ==, hash apart.
    EXPECT_EQ(floatHashBits(std::nanf("1")), 0x7FC00000u);
    EXPECT_NE(floatHashBits(0.0f), floatHashBits(-0.0f));
    EXPECT_FALSE(sameBits(0.0f, -0.0f));
    float nan = std::numeric_limits<float>::quiet_NaN();
    // sameBits compares representation, so a NaN matches itself although nan == nan is false.
    EXPECT_TRUE(sameBits(nan, nan));
}

// Conversion truncates toward zero, clamps out-of-range values to the int32 limits and maps NaN to
// 0; the double argument 1e300 clamps the same way.
TEST(Arithmetic, FloatToIntTruncatesSaturatesAndZeroesNaN) {
    EXPECT_EQ(toInt(2.9f), 2);
    EXPECT_EQ(toInt(-2.9f), -2);
    EXPECT_EQ(toInt(3e9f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(toInt(-3e9f), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(toInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(toInt(1e300), std::numeric_limits<std::int32_t>::max());
}

TEST(Arithmetic, IntegerDivisionRules) {
    // Division truncates toward zero, so -7 / 2 is -3 and -7 % 3 is -1. INT32_MIN / -1 wraps back
    // to INT32_MIN instead of overflowing, and a zero divisor throws ArithmeticError.
    EXPECT_EQ(irem(-7, 3), -1);
    EXPECT_EQ(idiv(-7, 2), -3);
    EXPECT_EQ(idiv(std::numeric_limits<std::int32_t>::min(), -1), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(irem(std::numeric_limits<std::int32_t>::min(), -1), 0);
    EXPECT_THROW(idiv(1, 0), ArithmeticError);
    EXPECT_THROW(irem(1, 0), ArithmeticError);
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits.
    EXPECT_EQ(wrapMul(65536, 65536), 0);
}

TEST(Arithmetic, MinMaxPropagateNaNAndOrderSignedZero) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    // Unlike std::fmin and std::fmax, these return NaN when either operand is NaN, and they order
    // -0.0 below 0.0.
    EXPECT_TRUE(std::isnan(fmin(nan, 1.0f)));
    EXPECT_TRUE(std::isnan(fmax(1.0f, nan)));
    EXPECT_TRUE(std::signbit(fmin(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(fmax(-0.0f, 0.0f)));
    EXPECT_EQ(fmin(2.0f, 3.0f), 2.0f);
}

TEST(Random, DrawsAreInUnitIntervalAndReplayable) {
    // The same seed replays the same sequence, and 10000 draws in between all stay in [0, 1).
    seedRandom(42);
    float first = randomFloat();
    for (int i = 0; i < 10000; ++i) {
        float r = randomFloat();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
    seedRandom(42);
    EXPECT_EQ(randomFloat(), first);
    // A scripted source overrides the generator until it is reset with nullptr.
    scriptRandom([] { return 0.75f; });
    EXPECT_EQ(randomFloat(), 0.75f);
    scriptRandom(nullptr);
}

}  // namespace
}  // namespace engine
