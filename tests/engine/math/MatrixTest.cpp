/*
 * Tests Matrix, which works on column-major 4x4 float matrices stored at an offset inside a
 * caller's array. It checks products against a double-precision reference, aliasing between result
 * and operands, range checks, and the projection, rotation and view builders. multiplyMM,
 * multiplyMV, arraycopy, invertM and rotateM leave the destination unchanged when a range fails,
 * while setIdentityM and the builders in the last test write up to the first missing element.
 * Exact results are compared bit for bit through expectBits, so signed zeros and the rounding of
 * each formula count; expectNear covers comparisons against the reference product and the
 * identity.
 */
#include "engine/math/Matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/common/Errors.h"

namespace engine {
namespace {

using M16 = std::array<float, 16>;

M16 identity() {
    M16 m{};
    Matrix::setIdentityM(m, 0);
    return m;
}

// A well-conditioned matrix with no zero element, so products exercise every term.
M16 sample(float seed) {
    M16 m{};
    // Element k is seed + k / 4 - (7k mod 5); for example, seed 1 and k = 1 give 1 + 0.25 - 2 =
    // -0.75.
    for (int k = 0; k < 16; ++k) m[k] = seed + 0.25f * static_cast<float>(k) - static_cast<float>((k * 7) % 5);
    // Indices 0, 5, 10 and 15 are the diagonal in column-major order; boosting them is what lets
    // InvertM assert that the sample is invertible.
    m[0] += 9.0f;
    m[5] += 9.0f;
    m[10] += 9.0f;
    m[15] += 9.0f;
    return m;
}

// Reference product in double precision.
M16 product(const M16& a, const M16& b) {
    M16 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            // Element (row, c) sits at 4 * c + row, so the sum pairs row `row` of a with column c
            // of b.
            for (int k = 0; k < 4; ++k) sum += double(a[4 * k + row]) * double(b[4 * c + k]);
            // The value is rounded only once, after the double sum, so it can differ from the
            // float routine in the last bits; callers compare with a tolerance.
            r[4 * c + row] = static_cast<float>(sum);
        }
    return r;
}

void expectBits(const float* actual, const M16& expected, const std::string& what) {
    // Comparing bit patterns tells -0.0 from 0.0 and lets matching NaN elements pass, which
    // EXPECT_EQ on floats would not.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(actual[k]), std::bit_cast<std::uint32_t>(expected[k]))
            << what << " element " << k << ": " << actual[k] << " vs " << expected[k];
}

void expectNear(const M16& actual, const M16& expected, float tolerance, const std::string& what) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(actual[k], expected[k], tolerance) << what << " element " << k;
}

template <typename F>
std::string invalidArgumentMessage(F&& call) {
    // Returns the message of the InvalidArgumentError raised by the call. Any other exception
    // propagates, and a call that returns normally yields a marker string that no expected message
    // equals.
    try {
        call();
    } catch (const InvalidArgumentError& e) {
        return e.what();
    }
    return "<nothing raised>";
}

TEST(Matrix, MultiplyMMMatchesReferenceAndToleratesEveryAliasing) {
    const M16 a = sample(1.0f);
    const M16 b = sample(-2.0f);
    M16 separate{};
    Matrix::multiplyMM(separate, 0, a, 0, b, 0);
    expectNear(separate, product(a, b), 1e-3f, "separate");

    // Each aliased result must be bit-identical to the separate product, so an operand may not be
    // overwritten before it has been read completely.
    M16 lhsAlias = a;
    Matrix::multiplyMM(lhsAlias, 0, lhsAlias, 0, b, 0);
    expectBits(lhsAlias.data(), separate, "result is lhs");

    M16 rhsAlias = b;
    Matrix::multiplyMM(rhsAlias, 0, a, 0, rhsAlias, 0);
    expectBits(rhsAlias.data(), separate, "result is rhs");

    M16 square{};
    Matrix::multiplyMM(square, 0, a, 0, a, 0);
    M16 self = a;
    Matrix::multiplyMM(self, 0, self, 0, self, 0);
    expectBits(self.data(), square, "all three the same");

    // Overlapping ranges at different offsets in one array.
    std::vector<float> packed(24, 0.0f);
    std::copy(a.begin(), a.end(), packed.begin());
    std::copy(b.begin(), b.end(), packed.begin() + 8);  // b overwrites a's last 8 elements
    M16 lhsPacked{}, rhsPacked{};
    std::copy(packed.begin(), packed.begin() + 16, lhsPacked.begin());
    std::copy(packed.begin() + 8, packed.end(), rhsPacked.begin());
    M16 expected{};
    Matrix::multiplyMM(expected, 0, lhsPacked, 0, rhsPacked, 0);
    // The result at offset 4 overlaps both the lhs range [0, 16) and the rhs range [8, 24); the
    // expected value comes from copies taken before the call.
    Matrix::multiplyMM(packed, 4, packed, 0, packed, 8);
    expectBits(packed.data() + 4, expected, "overlapping offsets");
}

TEST(Matrix, MultiplyMMTestsEveryRangeBeforeWriting) {
    const M16 a = sample(1.0f);
    struct Case {
        // Each case breaks one range: a result too short, an offset running past the end, a
        // negative offset, a short lhs, an rhs of 20 read at offset 5 (21 needed), and an
        // INT32_MAX offset whose sum with 16 overflows int32.
        int resultSize, resultOffset, lhsSize, lhsOffset, rhsSize, rhsOffset;
    } cases[] = {
        {15, 0, 16, 0, 16, 0}, {16, 1, 16, 0, 16, 0}, {16, -1, 16, 0, 16, 0},
        {16, 0, 15, 0, 16, 0}, {16, 0, 16, 0, 20, 5}, {16, 0, 16, std::numeric_limits<std::int32_t>::max(), 16, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> result(c.resultSize, 7.0f);
        std::vector<float> lhs(c.lhsSize, 1.0f), rhs(c.rhsSize, 1.0f);
        EXPECT_THROW(Matrix::multiplyMM(result, c.resultOffset, lhs, c.lhsOffset, rhs, c.rhsOffset),
                     IndexOutOfRangeError);
        // The result was filled with 7s, so any changed element means a write happened before the
        // failing check.
        for (float v : result) EXPECT_EQ(v, 7.0f) << "result written before the error";
    }
    std::vector<float> tiny(4, 0.0f);
    // The internal form checks its destination too; 4 elements cannot hold 16.
    EXPECT_THROW(Matrix::multiplyMMInternal(tiny, a, a), IndexOutOfRangeError);
}

TEST(Matrix, MultiplyMVWithAliasingAndBounds) {
    const M16 m = sample(0.5f);
    std::vector<float> v = {1.0f, -2.0f, 3.0f, 0.5f};
    std::vector<float> separate(4);
    Matrix::multiplyMV(separate, 0, m, 0, v, 0);
    for (int k = 0; k < 4; ++k) {
        // Element k is row k of the matrix times v, summed left to right so the comparison can be
        // exact.
        const float expected = m[k] * v[0] + m[4 + k] * v[1] + m[8 + k] * v[2] + m[12 + k] * v[3];
        EXPECT_EQ(separate[k], expected);
    }
    // With the result aliasing the vector, the call must still give the separate product.
    Matrix::multiplyMV(v, 0, m, 0, v, 0);
    EXPECT_EQ(v, separate);

    std::vector<float> shortResult(6, 9.0f);
    // Offset 3 in 6 elements leaves room for only 3 of the 4 outputs.
    EXPECT_THROW(Matrix::multiplyMV(shortResult, 3, m, 0, v, 0), IndexOutOfRangeError);
    EXPECT_EQ(shortResult, std::vector<float>(6, 9.0f));
}

TEST(Matrix, ArraycopyHandlesOverlapAndRejectsBadRanges) {
    std::vector<float> a = {0, 1, 2, 3, 4, 5};
    // The arguments are (src, srcPos, dest, destPos, length). An overlapping forward copy behaves
    // as if it went through a temporary: copying 0..3 onto 2..5 gives {0, 1, 0, 1, 2, 3}, not a
    // repeating smear.
    Matrix::arraycopy(a, 0, a, 2, 4);
    EXPECT_EQ(a, (std::vector<float>{0, 1, 0, 1, 2, 3}));
    // An overlapping backward copy, 2..5 onto 0..3, gives {0, 1, 2, 3, 2, 3}.
    Matrix::arraycopy(a, 2, a, 0, 4);
    EXPECT_EQ(a, (std::vector<float>{0, 1, 2, 3, 2, 3}));

    struct Case {
        int srcPos, destPos, length;
    } bad[] = {{-1, 0, 1}, {0, -1, 1}, {0, 0, -1}, {5, 0, 2}, {0, 5, 2}, {std::numeric_limits<std::int32_t>::max(), 0, 2}};
    for (const Case& c : bad) {
        std::vector<float> src = {1, 2, 3, 4, 5, 6}, dest(6, 0.0f);
        EXPECT_THROW(Matrix::arraycopy(src, c.srcPos, dest, c.destPos, c.length), IndexOutOfRangeError)
            << c.srcPos << " " << c.destPos << " " << c.length;
        EXPECT_EQ(dest, std::vector<float>(6, 0.0f));
    }
    std::vector<float> src(3, 1.0f), dest(3, 0.0f);
    // A zero-length copy whose positions equal the array size is allowed.
    EXPECT_NO_THROW(Matrix::arraycopy(src, 3, dest, 3, 0));
    EXPECT_EQ(Matrix::I(2, 1), 9);
}

TEST(Matrix, TransposeMWritesDirectly) {
    const M16 m = sample(3.0f);
    M16 t{};
    Matrix::transposeM(t, 0, m, 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t[4 * c + r], m[4 * r + c]);
    std::vector<float> shortDest(10, 0.0f);
    EXPECT_THROW(Matrix::transposeM(shortDest, 0, m, 0), IndexOutOfRangeError);
}

TEST(Matrix, InvertM) {
    M16 inv{};
    EXPECT_TRUE(Matrix::invertM(inv, 0, identity(), 0));
    // Inverting the identity must reproduce it exactly.
    expectBits(inv.data(), identity(), "inverse of identity");

    const M16 a = sample(2.0f);
    ASSERT_TRUE(Matrix::invertM(inv, 0, a, 0));
    M16 back{};
    Matrix::multiplyMM(back, 0, a, 0, inv, 0);
    expectNear(back, identity(), 1e-5f, "a x inverse");
    Matrix::multiplyMM(back, 0, inv, 0, a, 0);
    expectNear(back, identity(), 1e-5f, "inverse x a");

    // A transform with rotation, scale and translation.
    M16 t = identity();
    // Each call post-multiplies, so the inverse has to undo translation, rotation about (1, 2, 3)
    // and non-uniform scale together.
    Matrix::translateM(t, 0, 3.0f, -4.0f, 5.0f);
    Matrix::rotateM(t, 0, 30.0f, 1.0f, 2.0f, 3.0f);
    Matrix::scaleM(t, 0, 2.0f, 0.5f, 4.0f);
    ASSERT_TRUE(Matrix::invertM(inv, 0, t, 0));
    Matrix::multiplyMM(back, 0, t, 0, inv, 0);
    expectNear(back, identity(), 1e-5f, "transform x inverse");

    M16 inPlace = a;
    // In-place inversion must match the separate one bit for bit, so the whole source is read
    // before any destination element changes.
    ASSERT_TRUE(Matrix::invertM(inPlace, 0, inPlace, 0));
    M16 separate{};
    Matrix::invertM(separate, 0, a, 0);
    expectBits(inPlace.data(), separate, "in place");

    M16 singular = a;
    // Zeroing column 2 (elements 8 to 11) makes the matrix singular; invertM then returns false
    // and writes nothing.
    for (int r = 0; r < 4; ++r) singular[8 + r] = 0.0f;
    M16 untouched;
    untouched.fill(42.0f);
    EXPECT_FALSE(Matrix::invertM(untouched, 0, singular, 0));
    for (float v : untouched) EXPECT_EQ(v, 42.0f);

    std::vector<float> shortSource(15, 1.0f);
    untouched.fill(42.0f);
    // A 15-element source fails the range check before anything is written.
    EXPECT_THROW(Matrix::invertM(untouched, 0, shortSource, 0), IndexOutOfRangeError);
    for (float v : untouched) EXPECT_EQ(v, 42.0f);
}

TEST(Matrix, FrustumM) {
    // Messages are exact strings, and the checks run in a fixed order: the last case is degenerate
    // in every pair but reports only left == right, and near = 0 fails the near check even though
    // near differs from far.
    struct Case {
        float left, right, bottom, top, near, far;
        const char* message;
    } errors[] = {
        {1, 1, -1, 1, 0, 10, "left == right"},   {-1, 1, 1, 1, 1, 10, "top == bottom"},
        {-1, 1, -1, 1, 5, 5, "near == far"},     {-1, 1, -1, 1, 0, 10, "near <= 0.0f"},
        {-1, 1, -1, 1, -1, 10, "near <= 0.0f"},  {-1, 1, -1, 1, 1, -10, "far <= 0.0f"},
        {2, 2, 3, 3, 4, 4, "left == right"},
    };
    for (const Case& c : errors) {
        M16 m;
        m.fill(5.0f);
        EXPECT_EQ(invalidArgumentMessage([&] { Matrix::frustumM(m, 0, c.left, c.right, c.bottom, c.top, c.near, c.far); }),
                  c.message);
        // Every failure leaves the 5.0 fill intact.
        for (float v : m) EXPECT_EQ(v, 5.0f) << c.message;
    }

    std::vector<float> m(20, 9.0f);
    // Writing at offset 2 of 20 must leave every element outside [2, 18) untouched.
    Matrix::frustumM(m, 2, -2.0f, 1.0f, -1.0f, 3.0f, 1.5f, 100.0f);
    // right - left = 3, top - bottom = 4 and near - far = -98.5, so rw, rh and rd are their
    // reciprocals; for example, expected[0] = 2 * 1.5 / 3 = 1.
    const float rw = 1.0f / 3.0f, rh = 1.0f / 4.0f, rd = 1.0f / (1.5f - 100.0f);
    M16 expected{};
    expected[0] = 2.0f * 1.5f * rw;
    expected[5] = 2.0f * 1.5f * rh;
    // (right + left) * rw and (top + bottom) * rh give -1/3 and 0.5.
    expected[8] = (1.0f + -2.0f) * rw;
    expected[9] = (3.0f + -1.0f) * rh;
    expected[10] = (100.0f + 1.5f) * rd;
    expected[11] = -1.0f;
    expected[14] = 2.0f * 100.0f * 1.5f * rd;
    // expected starts zeroed, so every element not set above must be exactly +0.0.
    expectBits(m.data() + 2, expected, "frustum");
    EXPECT_EQ(m[0], 9.0f);
    EXPECT_EQ(m[18], 9.0f);
}

TEST(Matrix, OrthoM) {
    struct Case {
        float left, right, bottom, top, near, far;
        const char* message;
    } errors[] = {
        {1, 1, 2, 2, 3, 3, "left == right"},
        {-1, 1, 2, 2, 3, 3, "bottom == top"},
        {-1, 1, -1, 1, 3, 3, "near == far"},
    };
    for (const Case& c : errors) {
        M16 m{};
        EXPECT_EQ(invalidArgumentMessage([&] { Matrix::orthoM(m, 0, c.left, c.right, c.bottom, c.top, c.near, c.far); }),
                  c.message);
    }

    M16 m;
    m.fill(3.0f);
    // With left 0, right 4, bottom 0, top 2, near -1 and far 1, the scales are 2/4 = 0.5, 2/2 = 1
    // and -2/2 = -1. The translations are -(4 + 0)/4 = -1, -(2 + 0)/2 = -1 and -(1 + -1)/2 = -0.0.
    Matrix::orthoM(m, 0, 0.0f, 4.0f, 0.0f, 2.0f, -1.0f, 1.0f);
    M16 expected{};
    expected[0] = 0.5f;
    expected[5] = 1.0f;
    expected[10] = -1.0f;
    expected[12] = -1.0f;
    expected[13] = -1.0f;
    expected[14] = -0.0f;
    expected[15] = 1.0f;
    expectBits(m.data(), expected, "ortho");
    // The negated zero sum keeps its sign, which both expectBits and this check require.
    EXPECT_TRUE(std::signbit(m[14]));
}

TEST(Matrix, PerspectiveM) {
    M16 m;
    m.fill(2.0f);
    // With 90 degrees and aspect 1, the focal factor is 1 on both axes, and the depth terms use 1
    // / (near - far) just as the frustum terms do.
    Matrix::perspectiveM(m, 0, 90.0f, 1.0f, 1.0f, 10.0f);
    EXPECT_NEAR(m[0], 1.0f, 1e-6f);
    EXPECT_EQ(m[0], m[5]);
    EXPECT_EQ(m[10], (10.0f + 1.0f) * (1.0f / (1.0f - 10.0f)));
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[14], 2.0f * 10.0f * 1.0f * (1.0f / (1.0f - 10.0f)));
    EXPECT_EQ(m[15], 0.0f);
    // Every element not set above is overwritten with 0 despite the 2.0 fill.
    for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) EXPECT_EQ(m[k], 0.0f) << k;

    // The tangent is taken in double precision and then narrowed.
    Matrix::perspectiveM(m, 0, 60.0f, 2.0f, 0.1f, 100.0f);
    const float f = 1.0f / static_cast<float>(std::tan(60.0 * 0.008726646259971648));
    EXPECT_EQ(m[5], f);
    // m[0] is the same factor divided by the aspect ratio 2.
    EXPECT_EQ(m[0], f / 2.0f);
}

TEST(Matrix, IdentityScaleAndTranslate) {
    std::vector<float> m(18, 7.0f);
    // Offset 1 in 18 elements leaves one sentinel element before and one after the matrix.
    Matrix::setIdentityM(m, 1);
    expectBits(m.data() + 1, identity(), "identity");
    EXPECT_EQ(m[0], 7.0f);
    EXPECT_EQ(m[17], 7.0f);

    M16 base = sample(1.0f);
    M16 scaled{};
    Matrix::scaleM(scaled, 0, base, 0, 2.0f, 3.0f, -1.0f);
    M16 inPlace = base;
    // The in-place overload must match the copying one bit for bit. Columns 0, 1 and 2 scale by x,
    // y and z, and column 3 is unchanged.
    Matrix::scaleM(inPlace, 0, 2.0f, 3.0f, -1.0f);
    expectBits(inPlace.data(), scaled, "scale in place");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scaled[i], base[i] * 2.0f);
        EXPECT_EQ(scaled[4 + i], base[4 + i] * 3.0f);
        EXPECT_EQ(scaled[8 + i], -base[8 + i]);
        EXPECT_EQ(scaled[12 + i], base[12 + i]);
    }

    M16 translated{};
    Matrix::translateM(translated, 0, base, 0, 1.5f, -2.0f, 0.25f);
    M16 translatedInPlace = base;
    Matrix::translateM(translatedInPlace, 0, 1.5f, -2.0f, 0.25f);
    // Translation changes only column 3: each of its elements becomes the first three columns
    // weighted by (1.5, -2, 0.25) plus the old value.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(translated[i], base[i]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(translated[12 + i], base[i] * 1.5f + base[4 + i] * -2.0f + base[8 + i] * 0.25f + base[12 + i]);
        // The in-place form adds the old value last, so its exact grouping differs from the
        // copying form's.
        EXPECT_EQ(translatedInPlace[12 + i], base[12 + i] + (base[i] * 1.5f + base[4 + i] * -2.0f + base[8 + i] * 0.25f));
    }

    // A destination too short is written up to the first missing element.
    std::vector<float> shortDest(10, 5.0f);
    EXPECT_THROW(Matrix::setIdentityM(shortDest, 0), IndexOutOfRangeError);
    // setIdentityM throws only after zeroing all ten elements, unlike the routines that check
    // their ranges first.
    EXPECT_EQ(shortDest, std::vector<float>(10, 0.0f));
    EXPECT_THROW(Matrix::scaleM(shortDest, 0, 1.0f, 1.0f, 1.0f), IndexOutOfRangeError);
}

TEST(Matrix, RotateMNinetyDegreesAboutZ) {
    // c is cos of 90 degrees in float, a small nonzero value, so the expected diagonal keeps c
    // instead of 0.
    const float c = std::cos(90.0f * 0.017453292f);
    ASSERT_NE(c, 0.0f);
    M16 m = identity();
    Matrix::rotateM(m, 0, 90.0f, 0.0f, 0.0f, 1.0f);
    M16 expected = identity();
    expected[0] = c;
    // Element 1 is row 1 of column 0, so the x axis is carried onto +y.
    expected[1] = 1.0f;
    expected[4] = -1.0f;
    expected[5] = c;
    expectBits(m.data(), expected, "rotate identity");

    const M16 base = sample(2.0f);
    M16 copied{};
    Matrix::rotateM(copied, 0, base, 0, 37.0f, 1.0f, 2.0f, -0.5f);
    M16 inPlace = base;
    Matrix::rotateM(inPlace, 0, 37.0f, 1.0f, 2.0f, -0.5f);
    expectBits(inPlace.data(), copied, "rotate in place");
    M16 rotation{}, viaProduct{};
    Matrix::setRotateM(rotation, 0, 37.0f, 1.0f, 2.0f, -0.5f);
    Matrix::multiplyMM(viaProduct, 0, base, 0, rotation, 0);
    // rotateM must equal base times setRotateM's matrix exactly, both copying and in place.
    expectBits(copied.data(), viaProduct, "rotate = m x rotation");

    std::vector<float> shortM(15, 1.0f);
    EXPECT_THROW(Matrix::rotateM(shortM, 0, 10.0f, 0.0f, 0.0f, 1.0f), IndexOutOfRangeError);
    // The short 15-element matrix is rejected before any element changes.
    EXPECT_EQ(shortM, std::vector<float>(15, 1.0f));
}

TEST(Matrix, SetRotateMAxisPaths) {
    struct Case {
        float x, y, z;
        float ax, ay, az;  // the exact unit axis it should match
    } cases[] = {
        {2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 3.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f},
    };
    // An axis along x, y or z of any length must give a rotation within 1e-6 of the one about the
    // matching unit axis.
    for (const Case& c : cases) {
        M16 general{}, fast{};
        Matrix::setRotateM(general, 0, 33.0f, c.x, c.y, c.z);
        Matrix::setRotateM(fast, 0, 33.0f, c.ax, c.ay, c.az);
        expectNear(general, fast, 1e-6f, "general vs fast axis");
    }

    M16 aboutX{};
    Matrix::setRotateM(aboutX, 0, 30.0f, 1.0f, 0.0f, 0.0f);
    // Rotating about x keeps row and column 0, puts cos at 5 and 10, sin at 6 (row 2, column 1)
    // and -sin at 9.
    const float s = std::sin(30.0f * 0.017453292f), c = std::cos(30.0f * 0.017453292f);
    M16 expected = identity();
    expected[5] = c;
    expected[10] = c;
    expected[6] = s;
    expected[9] = -s;
    expectBits(aboutX.data(), expected, "about x");

    M16 zeroAxis{};
    Matrix::setRotateM(zeroAxis, 0, 30.0f, 0.0f, 0.0f, 0.0f);
    // With a zero axis the rotation elements come out NaN, as element 0 shows, while element 15 is
    // still 1.
    EXPECT_TRUE(std::isnan(zeroAxis[0]));
    EXPECT_EQ(zeroAxis[15], 1.0f);
}

TEST(Matrix, SetRotateEulerM) {
    M16 none{};
    Matrix::setRotateEulerM(none, 0, 0.0f, 0.0f, 0.0f);
    M16 negatedZeros = identity();
    negatedZeros[1] = -0.0f;  // -(cy x sz) and -(sx x cy) negate a zero product
    negatedZeros[6] = -0.0f;
    expectBits(none.data(), negatedZeros, "zero angles");

    M16 e{};
    Matrix::setRotateEulerM(e, 0, 10.0f, 20.0f, 30.0f);
    const float cx = std::cos(10.0f * 0.017453292f), sx = std::sin(10.0f * 0.017453292f);
    const float cy = std::cos(20.0f * 0.017453292f), sy = std::sin(20.0f * 0.017453292f);
    const float cz = std::cos(30.0f * 0.017453292f), sz = std::sin(30.0f * 0.017453292f);
    // Each element is matched with the exact product order written here, so the float rounding of
    // every term must agree.
    EXPECT_EQ(e[0], cy * cz);
    EXPECT_EQ(e[1], -(cy * sz));
    EXPECT_EQ(e[2], sy);
    EXPECT_EQ(e[4], cx * sy * cz + cx * sz);
    EXPECT_EQ(e[5], cx * cz - cx * sy * sz);
    EXPECT_EQ(e[6], -(sx * cy));
    EXPECT_EQ(e[8], sx * sz - sx * sy * cz);
    EXPECT_EQ(e[9], sx * sy * sz + sx * cz);
    EXPECT_EQ(e[10], cx * cy);
    EXPECT_EQ(e[15], 1.0f);
}

TEST(Matrix, SetLookAtM) {
    M16 m;
    m.fill(4.0f);
    Matrix::setLookAtM(m, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1);
    M16 expected{};
    expected[0] = 1.0f;   // s = (1, 0, 0)
    expected[6] = -1.0f;  // -f = (0, -1, 0)
    expected[9] = 1.0f;   // u = (0, 0, 1)
    expected[15] = 1.0f;
    // A tolerance of 0 makes this an exact value check, but unlike expectBits it accepts -0.0
    // where 0.0 is expected.
    expectNear(m, expected, 0.0f, "look along +y");
    // With the eye at the origin the translation column is zero.
    for (int k : {12, 13, 14}) EXPECT_EQ(m[k], 0.0f);

    // A camera at (1, 2, 3) maps its own position to the origin and the target onto -z.
    Matrix::setLookAtM(m, 0, 1, 2, 3, 4, -2, 3, 0, 0, 1);
    std::vector<float> eye = {1, 2, 3, 1}, center = {4, -2, 3, 1}, out(4);
    Matrix::multiplyMV(out, 0, m, 0, eye, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], 0.0f, 1e-6f);
    Matrix::multiplyMV(out, 0, m, 0, center, 0);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    // The target is sqrt(3^2 + 4^2 + 0^2) = 5 away from the eye, so it lands at z = -5.
    EXPECT_NEAR(out[2], -5.0f, 1e-5f);

    Matrix::setLookAtM(m, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0);
    // Eye equal to center gives a zero forward vector, and the result is NaN.
    EXPECT_TRUE(std::isnan(m[0]));
}

// A destination that ends inside the matrix is written element by element, in the routine's own
// order, up to the first element that does not fit; elements later in that order keep their value
// even when they lie inside the array.
TEST(Matrix, ShortDestinationIsWrittenInTheRoutinesOrder) {
    const M16 base = sample(1.0f);
    struct Case {
        const char* routine;
        std::vector<int> writeOrder;
        // Captureless lambdas convert to this plain function pointer type.
        void (*call)(std::vector<float>&, const M16&);
    } cases[] = {
        {"setRotateEulerM", {0, 1, 2, 4, 5, 6, 8, 9, 10, 3, 7, 11, 12, 13, 14, 15},
         [](std::vector<float>& d, const M16&) { Matrix::setRotateEulerM(d, 0, 10.0f, 20.0f, 30.0f); }},
        {"setLookAtM", {0, 1, 2, 4, 5, 6, 8, 9, 10, 3, 7, 11, 12, 13, 14, 15},
         [](std::vector<float>& d, const M16&) { Matrix::setLookAtM(d, 0, 1, 2, 3, 4, -2, 3, 0, 0, 1); }},
        {"setRotateM about z", {3, 7, 11, 12, 13, 14, 15, 0, 5, 1, 4, 2, 6, 8, 9, 10},
         [](std::vector<float>& d, const M16&) { Matrix::setRotateM(d, 0, 30.0f, 0.0f, 0.0f, 1.0f); }},
        {"setRotateM general", {3, 7, 11, 12, 13, 14, 15, 0, 4, 8, 1, 5, 9, 2, 6, 10},
         [](std::vector<float>& d, const M16&) { Matrix::setRotateM(d, 0, 30.0f, 1.0f, 2.0f, 3.0f); }},
        {"transposeM", {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
         [](std::vector<float>& d, const M16& m) { Matrix::transposeM(d, 0, m, 0); }},
        {"scaleM copy", {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
         [](std::vector<float>& d, const M16& m) { Matrix::scaleM(d, 0, m, 0, 2.0f, 3.0f, 4.0f); }},
    };
    // Elements are compared with the sentinel by bit pattern, so any write that changes the bits
    // is detected.
    const float untouched = std::bit_cast<float>(0x7FC0DEADu);
    for (const Case& c : cases) {
        // All sizes are below 16, so every call throws; they stop at different points in each
        // write order.
        for (int size : {3, 4, 7, 11, 13}) {
            std::vector<float> dest(static_cast<std::size_t>(size), untouched);
            EXPECT_THROW(c.call(dest, base), IndexOutOfRangeError) << c.routine << " size " << size;
            std::vector<bool> written(static_cast<std::size_t>(size), false);
            // For example, setRotateM about z with size 7 writes element 3 and stops at 7, so only
            // element 3 changes.
            for (int k : c.writeOrder) {
                if (k >= size) break;
                written[static_cast<std::size_t>(k)] = true;
            }
            // An element must differ from the sentinel exactly when it comes before the first
            // out-of-range index in the order.
            for (int k = 0; k < size; ++k)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(dest[k]) != 0x7FC0DEADu, written[k])
                    << c.routine << " size " << size << " element " << k;
        }
    }
}

TEST(Matrix, Length) {
    // 3, 4 and 12 form an exact Pythagorean triple: sqrt(9 + 16 + 144) = 13.
    EXPECT_EQ(Matrix::length(3.0f, 4.0f, 12.0f), 13.0f);
    EXPECT_EQ(Matrix::length(0.0f, 0.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace engine
