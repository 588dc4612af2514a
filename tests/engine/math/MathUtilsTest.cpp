/*
 * Tests MathUtils: how clamp handles NaN and signed zero, smoothstep and smootherstep values
 * including degenerate and reversed edges, angleBetweenPoints writing into and returning its
 * output argument, and nextRandom choosing a new index. The NextRandom fixture scripts the global
 * random source for each case and resets it in TearDown, so seeded draws elsewhere are unaffected.
 * Most checks use exact equality, so the order in which each formula is evaluated matters.
 */
#include "engine/math/MathUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/common/Errors.h"
#include "engine/common/Random.h"

namespace engine {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(MathUtils, Clamp) {
    EXPECT_EQ(MathUtils::clamp(0.5f, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(MathUtils::clamp(-3.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(MathUtils::clamp(3.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(MathUtils::clamp(5.0f, 10.0f, 0.0f), 10.0f);  // low wins when low > high
    // A NaN in any of the three arguments makes the result NaN.
    EXPECT_TRUE(std::isnan(MathUtils::clamp(NaN, 0.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(MathUtils::clamp(0.5f, NaN, 1.0f)));
    EXPECT_TRUE(std::isnan(MathUtils::clamp(0.5f, 0.0f, NaN)));
    // -0.0 orders below 0.0 on both sides.
    EXPECT_FALSE(std::signbit(MathUtils::clamp(-0.0f, 0.0f, 1.0f)));
    // Here -0.0 is the upper bound and 0.0 lies above it, so the result is clamped to -0.0.
    EXPECT_TRUE(std::signbit(MathUtils::clamp(0.0f, -1.0f, -0.0f)));
}

TEST(MathUtils, SmoothstepAndSmootherstep) {
    struct Case {
        // Worked case {2, 6, 3}: t = (3 - 2) / (6 - 2) = 0.25, smooth = 0.0625 * 2.5 = 0.15625 and
        // smoother = 0.015625 * 6.625 = 0.103515625. For reversed edges, t = (0.25 - 1) / (0 - 1)
        // = 0.75, giving 0.84375.
        float edge0, edge1, x, smooth, smoother;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, 0.0f, 0.0f},   {0.0f, 1.0f, 1.0f, 1.0f, 1.0f},  {0.0f, 1.0f, 0.5f, 0.5f, 0.5f},
        {0.0f, 1.0f, -2.0f, 0.0f, 0.0f},  {0.0f, 1.0f, 7.0f, 1.0f, 1.0f},  {0.0f, 0.0f, 1.0f, 1.0f, 1.0f},
        {2.0f, 6.0f, 3.0f, 0.15625f, 0.103515625f},
        {1.0f, 0.0f, 0.25f, 0.84375f, 0.896484375f},  // reversed edges ease downwards
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathUtils::smoothstep(c.edge0, c.edge1, c.x), c.smooth) << c.edge0 << " " << c.edge1 << " " << c.x;
        EXPECT_EQ(MathUtils::smootherstep(c.edge0, c.edge1, c.x), c.smoother) << c.edge0 << " " << c.edge1 << " " << c.x;
    }
    // With equal edges, x = 0 gives 0 / 0, which is NaN and survives the clamp; x = 1 in the table
    // gives +infinity, which clamps to 1.
    EXPECT_TRUE(std::isnan(MathUtils::smoothstep(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(std::isnan(MathUtils::smootherstep(0.0f, 0.0f, 0.0f)));
    const float t = 0.3f;
    // Exact equality fixes the grouping of the polynomial, because regrouping would change the
    // rounded float.
    EXPECT_EQ(MathUtils::smoothstep(0.0f, 1.0f, t), (t * t) * (3.0f - (t + t)));
    EXPECT_EQ(MathUtils::smootherstep(0.0f, 1.0f, t), (t * (t * t)) * (t * (t * 6.0f - 15.0f) + 10.0f));
}

TEST(MathUtils, AngleBetweenPointsWritesAndReturnsResult) {
    const float halfPi = std::atan2(1.0f, 0.0f);
    struct Case {
        // The expected angles are atan2 of negated differences: for the difference (1, 2, 3), the
        // components are atan2(-3, -2), atan2(-3, -1) and atan2(-1, -2).
        Vec3 start, end, expected;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {{1, 0, 0}, {0, 0, 0}, {0, 0, halfPi}},
        {{1, 2, 3}, {2, 4, 6}, {std::atan2(-3.0f, -2.0f), std::atan2(-3.0f, -1.0f), std::atan2(-1.0f, -2.0f)}},
    };
    for (const Case& c : cases) {
        // Prefilled with 9s, so a component that is not written shows up as a mismatch.
        Vec3 result(9, 9, 9);
        Vec3& returned = MathUtils::angleBetweenPoints(c.start, c.end, result);
        // The returned reference must be the output argument itself.
        EXPECT_EQ(&returned, &result);
        EXPECT_EQ(result, c.expected) << result.toString();
    }
}

class NextRandom : public ::testing::Test {
protected:
    // Clears the script after each test so it cannot leak into other suites.
    void TearDown() override { scriptRandom(nullptr); }

    // Scripts one draw and returns nextRandom's answer.
    static std::int32_t withDraw(float draw, std::int32_t length, std::int32_t current) {
        scriptRandom([draw] { return draw; });
        return MathUtils::nextRandom(length, current);
    }
};

TEST_F(NextRandom, ScriptedDrawsPickTheOffset) {
    struct Case {
        float draw;
        // The cases fit (current + 1 + toInt(draw * (length - 2))) % length: for length 5 and
        // current 2, the draw 0.34 gives k = toInt(1.02) = 1 and index 4; for length 10 and
        // current 9, the draw 0.5 gives k = 4 and (9 + 1 + 4) % 10 = 4.
        std::int32_t length, current, expected;
    } cases[] = {
        {0.0f, 5, 2, 3},     {0.34f, 5, 2, 4},   {0.99f, 5, 2, 0},  // k = 0, 1, 2 of 3
        {0.0f, 2, 1, 0},     {0.99f, 2, 1, 0},   {0.5f, 2, 0, 1},   // length 2: always the other
        {0.7f, 1, 0, 0},                                             // length 1: k = toInt(-0.7) = 0
        {0.5f, 10, 9, 4},                                            // wraps past the end
        {0.5f, 5, -3, -1},                                           // remainder keeps the dividend's sign
    };
    for (const Case& c : cases)
        EXPECT_EQ(withDraw(c.draw, c.length, c.current), c.expected)
            << "draw " << c.draw << " length " << c.length << " current " << c.current;
}

TEST_F(NextRandom, NeverTheCurrentNorThePreviousIndex) {
    seedRandom(1234);
    std::set<std::int32_t> seen;
    for (int n = 0; n < 500; ++n) {
        // With length 5 and current 2, neither 2 nor 1 may appear, and 500 seeded draws must reach
        // all of 3, 4 and 0, so no offset is unreachable.
        const std::int32_t next = MathUtils::nextRandom(5, 2);
        EXPECT_TRUE(next == 3 || next == 4 || next == 0) << next;
        seen.insert(next);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(NextRandom, LengthZeroRaisesAfterTheDraw) {
    int draws = 0;
    scriptRandom([&draws] {
        ++draws;
        return 0.5f;
    });
    // Length 0 makes the divisor zero. The single recorded draw shows that the random value is
    // taken before the division raises.
    EXPECT_THROW(MathUtils::nextRandom(0, 0), ArithmeticError);
    EXPECT_EQ(draws, 1);
}

}  // namespace
}  // namespace engine
