/*
 * Tests the cubic spline built over a shared array of control values, and the three-axis path made
 * from three such splines. A prepared Spline rewrites the two leading and two trailing elements of
 * the caller's array so the curve loops. getCurrentPoint then maps a parameter clamped to [0, 1]
 * onto the segments between the interior values, and fn evaluates one segment from the values and
 * the second derivatives in y2. xySplineFn finds the curve's value for an input when x and y
 * controls are given separately. Spline3D's point query hands back the same Vec3 reference on
 * every call, and its two rotation forms share one between them, so a caller that keeps a result
 * must copy it before the next call.
 */
#include "engine/math/Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/common/Errors.h"
#include "engine/math/Spline3D.h"

namespace engine {
namespace {

using Values = std::shared_ptr<std::vector<double>>;

// Puts the values in a shared vector, because Spline holds and may rewrite the caller's array
// rather than a copy of it.
Values values(std::vector<double> v) { return std::make_shared<std::vector<double>>(std::move(v)); }

TEST(Spline, PreparedEndsCloseTheLoopInTheCallersArray) {
    Values y = values({10, 11, 2, 3, 4, 5, 16, 17});
    Spline spline(y);
    // Preparation copies the last two interior values (4, 5) into the first two slots and the
    // first two interior values (2, 3) into the last two, so the interior run 2, 3, 4, 5 wraps
    // around at both ends.
    EXPECT_EQ(*y, (std::vector<double>{4, 5, 2, 3, 4, 5, 2, 3}));
    EXPECT_EQ(spline.y(), y);

    // The four interior values sit at parameters 0, 0.25, 0.5 and 0.75. Parameter 1 reaches index
    // 6, which after preparation holds the first interior value again.
    EXPECT_EQ(spline.getCurrentPoint(0.0), 2.0);
    EXPECT_EQ(spline.getCurrentPoint(1.0), 2.0);
    EXPECT_EQ(spline.getCurrentPoint(0.25), 3.0);
    EXPECT_EQ(spline.getCurrentPoint(0.5), 4.0);
    EXPECT_EQ(spline.getCurrentPoint(0.75), 5.0);
    // Parameters outside [0, 1] clamp to the nearer end, while NaN passes through the clamp and
    // yields NaN.
    EXPECT_EQ(spline.getCurrentPoint(-0.5), spline.getCurrentPoint(0.0));
    EXPECT_EQ(spline.getCurrentPoint(1.5), spline.getCurrentPoint(1.0));
    EXPECT_TRUE(std::isnan(spline.getCurrentPoint(std::numeric_limits<double>::quiet_NaN())));

    Values unprepared = values({10, 11, 2, 3, 4, 5, 16, 17});
    // With preparation off the array stays as given, so parameter 1 lands on the unrewritten 16 at
    // index 6.
    Spline kept(unprepared, false);
    EXPECT_EQ(*unprepared, (std::vector<double>{10, 11, 2, 3, 4, 5, 16, 17}));
    EXPECT_EQ(kept.getCurrentPoint(1.0), 16.0);
}

TEST(Spline, SecondDerivativesSolveTheNaturalSpline) {
    Values y = values({0, 0, 1.5, -2, 4, 0.25, 3, 7, 0, 0});
    Spline spline(y);
    const std::vector<double>& v = *y;
    const std::vector<double>& d = spline.y2();
    ASSERT_EQ(d.size(), v.size());
    EXPECT_EQ(d.front(), 0.0);
    EXPECT_EQ(d.back(), 0.0);
    // With unit spacing, the natural spline's second derivatives satisfy this tridiagonal equation
    // at every inner index, with zeros at both ends; each equation is checked to 1e-12.
    for (std::size_t i = 1; i + 1 < v.size(); ++i)
        EXPECT_NEAR(d[i - 1] + 4 * d[i] + d[i + 1], 6 * (v[i + 1] - 2 * v[i] + v[i - 1]), 1e-12) << i;

    // The segments meet with equal value and slope.
    const double h = 1e-6;
    // fn(n, t) runs segment n from v[n] at t = 0 to v[n + 1] at t = 1. The one-sided differences
    // with h = 1e-6 compare the slope leaving segment n with the slope entering n + 1, and the
    // 1e-4 tolerance absorbs the error of the difference.
    for (std::int32_t n = 0; n + 2 < static_cast<std::int32_t>(v.size()); ++n) {
        EXPECT_NEAR(spline.fn(n, 0.0), v[n], 1e-12);
        EXPECT_NEAR(spline.fn(n, 1.0), v[n + 1], 1e-12);
        const double slopeEnd = (spline.fn(n, 1.0) - spline.fn(n, 1.0 - h)) / h;
        const double slopeStart = (spline.fn(n + 1, h) - spline.fn(n + 1, 0.0)) / h;
        EXPECT_NEAR(slopeEnd, slopeStart, 1e-4) << n;
    }
}

TEST(Spline, ConstantValuesGiveTheConstant) {
    Spline spline(values(std::vector<double>(9, 2.5)));
    // Equal values make every right-hand side zero, so each second derivative solves to exactly 0
    // and the curve stays flat.
    for (double d : spline.y2()) EXPECT_EQ(d, 0.0);
    for (double m : {0.0, 0.1, 0.33, 0.5, 0.9, 0.9999, 1.0}) EXPECT_NEAR(spline.getCurrentPoint(m), 2.5, 1e-12) << m;
}

TEST(Spline, ShortArraysAndOutOfRangeSegmentsRaise) {
    // Fewer than four values and a null array both fail at construction.
    EXPECT_THROW(Spline(values({1, 2, 3})), IndexOutOfRangeError);
    EXPECT_THROW(Spline(values({})), IndexOutOfRangeError);
    EXPECT_THROW(Spline(nullptr), NullReferenceError);

    // Two unprepared values still build a spline. With both second derivatives zero the single
    // segment is linear, so fn(0, 0.5) gives the midpoint 1.5, but getCurrentPoint rejects the
    // array.
    Spline two(values({1, 2}), false);
    EXPECT_THROW(two.getCurrentPoint(0.0), IndexOutOfRangeError);
    EXPECT_EQ(two.fn(0, 0.5), 1.5);

    Spline spline(values({0, 0, 1, 2, 3, 0, 0}));
    // With seven values the segments run from 0 to 5, because segment n reads v[n + 1]. Indices 6
    // and -1 fail, and so does the largest int.
    EXPECT_THROW(spline.fn(6, 0.0), IndexOutOfRangeError);
    EXPECT_THROW(spline.fn(-1, 0.0), IndexOutOfRangeError);
    EXPECT_THROW(spline.fn(std::numeric_limits<std::int32_t>::max(), 0.0), IndexOutOfRangeError);
    EXPECT_NO_THROW(spline.fn(5, 0.5));
}

TEST(Spline, ClampOnDoubles) {
    // clamp takes the value, then the lower bound, then the upper. With the bounds reversed the
    // lower bound 10 wins, and NaN comes back unchanged. A value at or below a zero lower bound
    // returns that bound with its own sign, so -1.0 gives -0.0 and -0.0 against a 0.0 bound gives
    // +0.0.
    EXPECT_EQ(Spline::clamp(5, 10, 0), 10.0);
    EXPECT_EQ(Spline::clamp(0.5, 0, 1), 0.5);
    EXPECT_TRUE(std::isnan(Spline::clamp(std::numeric_limits<double>::quiet_NaN(), 0, 1)));
    EXPECT_TRUE(std::signbit(Spline::clamp(-1.0, -0.0, 0.0)));
    EXPECT_FALSE(std::signbit(Spline::clamp(-0.0, 0.0, 1.0)));
}

// xySplineFn takes four x controls plus the spline's own y values and returns the y for a given x;
// both arrays need at least four entries.
TEST(Spline, XySplineFnEasesAndAlwaysEnds) {
    // Control values 0, 1/3, 2/3, 1 in both directions make the curve the identity.
    Spline linear(values({0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}), false);
    const std::vector<double> xA = {1.0, 2.0 / 3.0, 1.0 / 3.0, 0.0};
    // These x controls, listed from 1 down to 0, pair with rising y so that the curve is the
    // identity; the result is only checked to within 0.01.
    for (double x : {0.0, 0.2, 0.5, 0.8, 1.0}) EXPECT_NEAR(linear.xySplineFn(xA, x), x, 0.01) << x;

    // An ease curve: slow at both ends, the middle at the middle.
    Spline ease(values({0.0, 0.0, 1.0, 1.0}), false);
    // With y flat at both ends, the input 0.5 maps to about 0.5 and the input 0.1 maps below 0.1.
    const std::vector<double> easeX = {1.0, 0.58, 0.42, 0.0};
    EXPECT_NEAR(ease.xySplineFn(easeX, 0.5), 0.5, 0.02);
    EXPECT_LT(ease.xySplineFn(easeX, 0.1), 0.1);

    // Inputs with no solution, flat or degenerate curves and NaN all return.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An x far outside the control range and all-equal x controls still return a finite value
    // rather than failing, while NaN in the input or in a control comes out as NaN.
    EXPECT_TRUE(std::isfinite(ease.xySplineFn(easeX, 50.0)));
    EXPECT_TRUE(std::isfinite(ease.xySplineFn(std::vector<double>{0.5, 0.5, 0.5, 0.5}, 0.2)));
    EXPECT_TRUE(std::isnan(ease.xySplineFn(easeX, nan)));
    EXPECT_TRUE(std::isnan(ease.xySplineFn(std::vector<double>{nan, 0, 0, 0}, 0.5)));

    EXPECT_THROW(ease.xySplineFn(std::vector<double>{1, 2, 3}, 0.5), IndexOutOfRangeError);
    Spline shortY(values({0, 1, 2}), false);
    EXPECT_THROW(shortY.xySplineFn(easeX, 0.5), IndexOutOfRangeError);
}

// A square loop in x and y that climbs from 1 to 4 in z. Spline3D prepares all three arrays, so
// the padding zeros at each end are rewritten to close the loop.
class Spline3DPath : public ::testing::Test {
protected:
    // Four control points of a loop; every value is a float, so the float point equals the double.
    Values x = values({0, 0, 0, 10, 10, 0, 0, 0});
    Values y = values({0, 0, 0, 0, 10, 10, 0, 0});
    Values z = values({0, 0, 1, 2, 3, 4, 0, 0});
    Spline3D path{x, y, z};

    // Recomputes the path point from the three public splines into a fresh Vec3, so it serves as
    // an expected value without going through the path's shared result.
    Vec3 pointAt(double m) const {
        return Vec3(static_cast<float>(path.splineX().getCurrentPoint(m)),
                    static_cast<float>(path.splineY().getCurrentPoint(m)),
                    static_cast<float>(path.splineZ().getCurrentPoint(m)));
    }

    // atan2(a, b) converted to degrees and narrowed to float, the component type of Vec3.
    static float degrees(double a, double b) { return static_cast<float>(std::atan2(a, b) * 180.0 / 3.141592653589793); }

    // The heading from the look-ahead parameter b back to the point at a.
    Vec3 heading(double a, double b, bool legacy) const {
        const Vec3 p = pointAt(a);
        const double dx = p._x - path.splineX().getCurrentPoint(b);
        const double dy = p._y - path.splineY().getCurrentPoint(b);
        const double dz = p._z - path.splineZ().getCurrentPoint(b);
        // The x and y angles are the same in both forms; only the z angle swaps its atan2
        // operands, atan2(dy, dx) for legacy and atan2(dx, dy) otherwise.
        return Vec3(degrees(dz, dy), degrees(dz, dx), legacy ? degrees(dy, dx) : degrees(dx, dy));
    }
};

TEST_F(Spline3DPath, PointsAtTheControlPointsAndOneSharedVector) {
    struct Case {
        double m;
        Vec3 expected;
    } cases[] = {
        {0.0, {0, 0, 1}}, {0.25, {10, 0, 2}}, {0.5, {10, 10, 3}}, {0.75, {0, 10, 4}}, {1.0, {0, 0, 1}},
    };
    // m = 1 returns to the first control point because the loop is closed.
    for (const Case& c : cases) EXPECT_EQ(path.getCurrentPoint(c.m), c.expected) << c.m;

    // Both calls return the same Vec3, so the second query overwrote the value the first one
    // returned.
    Vec3& first = path.getCurrentPoint(0.25);
    Vec3& second = path.getCurrentPoint(0.5);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, Vec3(10, 10, 3));
    // The two rotation forms also return one shared vector.
    EXPECT_EQ(&path.getRotation(0.3), &path.getRotationLegacy(0.6));
}

TEST_F(Spline3DPath, HeadingsLookAheadFromThePoint) {
    for (double a : {0.0, 0.1, 0.3, 0.62, 0.9}) {
        // The look-ahead parameter is 0.0001 past the point's parameter.
        EXPECT_EQ(path.getRotationLegacy(a), heading(a, a + 0.0001, true)) << a;
        // A point query between the two rotation forms does not change what getCurrentPoint
        // returns.
        EXPECT_EQ(path.getCurrentPoint(0.0), pointAt(0.0));
        EXPECT_EQ(path.getRotation(a), heading(a, a + 0.0001, false)) << a;
    }
    // Past the end the legacy form folds back to parameter 0 (the point itself here), the other wraps.
    EXPECT_EQ(path.getRotationLegacy(1.0), Vec3(0, 0, 0));
    // The look-ahead 1.0001 wraps to about 0.0001, just past the start of the first leg.
    EXPECT_EQ(path.getRotation(1.0), heading(1.0, 1.0001 - 1.0, false));
    EXPECT_EQ(path.getCurrentPoint(0.0), Vec3(0, 0, 1));

    // Heading at 0.1 on the first leg (x grows, y near 0): the look-ahead lies ahead in +x.
    const Vec3 h = path.getRotation(0.1);
    // The non-legacy z angle is atan2(dx, dy). The point minus the look-ahead gives dx < 0 with dy
    // near 0, so the angle is close to -90; its magnitude is checked against 90 with 30 degrees of
    // slack.
    EXPECT_NEAR(std::abs(h._z), 90.0f, 30.0f);
}

TEST(Spline3D, UnpreparedArraysAreLeftAlone) {
    Values x = values({1, 2, 3, 4}), y = values({1, 2, 3, 4}), z = values({1, 2, 3, 4});
    Spline3D path(false, x, y, z);
    EXPECT_EQ(*x, (std::vector<double>{1, 2, 3, 4}));
    // Four unprepared values keep their contents, and parameter 0 lands on index 2, which holds 3
    // on every axis.
    EXPECT_EQ(path.getCurrentPoint(0.0), Vec3(3, 3, 3));
    // An axis with three values fails in the same way as a single Spline of that length.
    EXPECT_THROW(Spline3D(values({1, 2, 3}), y, z), IndexOutOfRangeError);
}

}  // namespace
}  // namespace engine
