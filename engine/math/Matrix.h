// Matrix: the engine's 4x4 float matrix routines on column-major matrices stored at an offset
// inside a float array (element of row r, column c at offset + 4c + r; transforms are applied as
// M x T). Float results are reproducible bit for bit: products are rounded before they are added
// and sums run left to right as written. Every access is bounds-checked and raises
// IndexOutOfRangeError. The routines share process-wide scratch arrays, so nothing allocates,
// and they are not reentrant: use Matrix from one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace engine {

class Matrix {
public:
    Matrix() = delete;

    // result = lhs x rhs; any of the three may be the same array, at any offsets.
    static void multiplyMM(std::span<float> result, std::int32_t resultOffset, std::span<const float> lhs,
                           std::int32_t lhsOffset, std::span<const float> rhs, std::int32_t rhsOffset);

    // Copies length floats; overlapping ranges are copied as through a temporary. Copies nothing and
    // raises IndexOutOfRangeError when a position or the length is negative or a range overruns.
    static void arraycopy(std::span<const float> src, std::int32_t srcPos, std::span<float> dest,
                          std::int32_t destPos, std::int32_t length);

    // The index of row _j of column _i.
    static std::int32_t I(std::int32_t _i, std::int32_t _j);

    // r = lhs x rhs on whole arrays (16 elements from index 0). r may be rhs but not lhs.
    static void multiplyMMInternal(std::span<float> r, std::span<const float> lhs, std::span<const float> rhs);

    // resultVec = lhsMat x rhsVec (4 elements); any may alias.
    static void multiplyMV(std::span<float> resultVec, std::int32_t resultVecOffset, std::span<const float> lhsMat,
                           std::int32_t lhsMatOffset, std::span<const float> rhsVec, std::int32_t rhsVecOffset);

    // mTrans = transpose of m; the two must not overlap.
    static void transposeM(std::span<float> mTrans, std::int32_t mTransOffset, std::span<const float> m,
                           std::int32_t mOffset);

    // mInv = inverse of m (mInv may be m); false, with mInv untouched, when the determinant is 0.
    static bool invertM(std::span<float> mInv, std::int32_t mInvOffset, std::span<const float> m,
                        std::int32_t mOffset);

    // Raises InvalidArgumentError "left == right", "bottom == top" or "near == far".
    static void orthoM(std::span<float> m, std::int32_t mOffset, float left, float right, float bottom, float top,
                       float near, float far);

    // OpenGL clip space (depth -1..1). Raises InvalidArgumentError "left == right", "top == bottom",
    // "near == far", "near <= 0.0f" or "far <= 0.0f", tested in that order.
    static void frustumM(std::span<float> m, std::int32_t offset, float left, float right, float bottom, float top,
                         float near, float far);

    // fovy in degrees; no argument tests.
    static void perspectiveM(std::span<float> m, std::int32_t offset, float fovy, float aspect, float zNear,
                             float zFar);

    static float length(float x, float y, float z);

    static void setIdentityM(std::span<float> sm, std::int32_t smOffset);

    // sm = m x diag(x, y, z, 1).
    static void scaleM(std::span<float> sm, std::int32_t smOffset, std::span<const float> m, std::int32_t mOffset,
                       float x, float y, float z);
    static void scaleM(std::span<float> m, std::int32_t mOffset, float x, float y, float z);

    // tm = m x translation(x, y, z).
    static void translateM(std::span<float> tm, std::int32_t tmOffset, std::span<const float> m,
                           std::int32_t mOffset, float x, float y, float z);
    static void translateM(std::span<float> m, std::int32_t mOffset, float x, float y, float z);

    // rm = m x rotation(a degrees about the axis x, y, z).
    static void rotateM(std::span<float> rm, std::int32_t rmOffset, std::span<const float> m, std::int32_t mOffset,
                        float a, float x, float y, float z);
    static void rotateM(std::span<float> m, std::int32_t mOffset, float a, float x, float y, float z);

    // rm = rotation(a degrees about the axis x, y, z); the exact unit axes skip normalisation.
    static void setRotateM(std::span<float> rm, std::int32_t rmOffset, float a, float x, float y, float z);

    // rm = rotation from three angles in degrees.
    static void setRotateEulerM(std::span<float> rm, std::int32_t rmOffset, float x, float y, float z);

    // View matrix of a camera at eye looking at center. Degenerate input gives NaN elements.
    static void setLookAtM(std::span<float> rm, std::int32_t rmOffset, float eyeX, float eyeY, float eyeZ,
                           float centerX, float centerY, float centerZ, float upX, float upY, float upZ);

private:
    // The rotation scratch holds the rotation in 0-15 and the in-place product in 16-31.
    struct Scratch {
        std::array<float, 32> rotation{};
        std::array<float, 16> productResult{};
        std::array<float, 16> productLhs{};
        std::array<float, 16> productRhs{};
        std::array<float, 4> vectorResult{};
        std::array<float, 16> vectorMatrix{};
        std::array<float, 4> vectorRhs{};
    };
    static Scratch& scratch();
};

}  // namespace engine
