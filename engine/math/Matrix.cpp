/*
 * Column-major 4x4 matrix and 4-vector routines on float spans at int32 offsets: element k of a
 * matrix is row k % 4 of column k / 4. Routines that write directly go through At, which checks
 * each index. An out-of-range destination is therefore written up to the first element that does
 * not fit, and then IndexOutOfRangeError is raised. The product routines instead stage their
 * operands in one process-wide Scratch through arraycopy, whose range checks run before any write,
 * so their result may overlap an operand. Both rotateM overloads build their rotation in that same
 * Scratch, and every call that uses Scratch shares its buffers.
 */
#include "engine/math/Matrix.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/common/Errors.h"

namespace engine {
namespace {

// setRotateM and setRotateEulerM take their angles in degrees; 90 becomes about 1.5707963.
constexpr float DEG_TO_RAD = 0.017453292f;

// Example message: offset 14 plus index 3 in a 16-float span gives "Index 17 out of bounds for
// length 16".
[[noreturn]] void outOfRange(std::int64_t index, std::size_t length) {
    throw IndexOutOfRangeError("Index " + std::to_string(index) + " out of bounds for length " +
                               std::to_string(length));
}

// Index arithmetic in 64 bits so that an offset near the int32 limit fails the check instead of wrapping.
std::size_t checkedIndex(std::size_t size, std::int32_t offset, std::int32_t i) {
    // Example: offset 2147483647 with index 1 is 2147483648 here and fails the check, where 32-bit
    // addition would wrap to a negative index.
    std::int64_t index = static_cast<std::int64_t>(offset) + i;
    if (index < 0 || index >= static_cast<std::int64_t>(size)) outOfRange(index, size);
    return static_cast<std::size_t>(index);
}

// A matrix or vector at an offset; each element access is checked, so a destination that overruns
// is written up to the first missing element, as the routines promise.
template <typename T>
class At {
public:
    // Keeps a view of the caller's storage, not a copy, so each write lands in the caller's span
    // at once.
    At(std::span<T> data, std::int32_t offset) : data_(data), offset_(offset) {}
    // Const access still returns a writable element, which lets clearAffineBorder take a const At.
    // Every call rechecks its index, so index 15 at offset 1 in a 16-float span throws.
    T& operator[](std::int32_t i) const { return data_[checkedIndex(data_.size(), offset_, i)]; }

private:
    std::span<T> data_;
    std::int32_t offset_;
};

// Row 3 and column 3 of an affine matrix with no translation, in the order 3, 7, 11, 12, 13, 14, 15.
void clearAffineBorder(const At<float>& o) {
    for (std::int32_t k : {3, 7, 11, 12, 13, 14}) o[k] = 0.0f;
    o[15] = 1.0f;
}

// Checks a whole copy range up front; the end is summed in 64 bits so that a large pos plus length
// cannot wrap past the check. An empty range passes when 0 <= pos <= size, for example pos 16 with
// length 0 on 16 floats.
void checkRange(const char* what, std::size_t size, std::int32_t pos, std::int32_t length) {
    const std::int64_t end = static_cast<std::int64_t>(pos) + length;
    if (pos < 0 || length < 0 || end > static_cast<std::int64_t>(size))
        throw IndexOutOfRangeError(std::string("arraycopy: ") + what + " range " + std::to_string(pos) + " + " +
                                   std::to_string(length) + " out of bounds for length " + std::to_string(size));
}

}  // namespace

// One function-local set of buffers for the whole process, made on first use and shared by
// multiplyMM, multiplyMV and both rotateM overloads.
Matrix::Scratch& Matrix::scratch() {
    static Scratch s;
    return s;
}

void Matrix::multiplyMM(std::span<float> result, std::int32_t resultOffset, std::span<const float> lhs,
                        std::int32_t lhsOffset, std::span<const float> rhs, std::int32_t rhsOffset) {
    Scratch& s = scratch();
    // Copying the destination in first only checks its range before anything is written; those
    // values are then overwritten. Because all three operands are staged, result may overlap lhs
    // or rhs.
    arraycopy(result, resultOffset, s.productResult, 0, 16);
    arraycopy(lhs, lhsOffset, s.productLhs, 0, 16);
    arraycopy(rhs, rhsOffset, s.productRhs, 0, 16);
    multiplyMMInternal(s.productResult, s.productLhs, s.productRhs);
    arraycopy(s.productResult, 0, result, resultOffset, 16);
}

void Matrix::arraycopy(std::span<const float> src, std::int32_t srcPos, std::span<float> dest, std::int32_t destPos,
                       std::int32_t length) {
    // The source is checked before the destination, so when both are bad the message names the
    // source; nothing is copied unless both ranges fit.
    checkRange("source", src.size(), srcPos, length);
    checkRange("destination", dest.size(), destPos, length);
    // memmove lets source and destination overlap within one span; a length of 0 copies nothing.
    if (length > 0) std::memmove(dest.data() + destPos, src.data() + srcPos, sizeof(float) * length);
}

// Index of row _j in column _i of a column-major matrix; for example, I(2, 1) = 9.
std::int32_t Matrix::I(std::int32_t _i, std::int32_t _j) { return _j + 4 * _i; }

void Matrix::multiplyMMInternal(std::span<float> r, std::span<const float> lhs, std::span<const float> rhs) {
    At<float> out(r, 0);
    At<const float> a(lhs, 0);
    At<const float> b(rhs, 0);
    // Column i of the product is lhs times column i of rhs. rhs0..rhs3 hold that column, and
    // column[k] is its row k, which is finished before it is stored.
    for (std::int32_t i = 0; i < 4; ++i) {
        const float rhs0 = b[I(i, 0)];
        const float rhs1 = b[I(i, 1)];
        const float rhs2 = b[I(i, 2)];
        const float rhs3 = b[I(i, 3)];
        float column[4];
        for (std::int32_t k = 0; k < 4; ++k)
            column[k] = a[I(0, k)] * rhs0 + a[I(1, k)] * rhs1 + a[I(2, k)] * rhs2 + a[I(3, k)] * rhs3;
        for (std::int32_t k = 0; k < 4; ++k) out[I(i, k)] = column[k];
    }
}

void Matrix::multiplyMV(std::span<float> resultVec, std::int32_t resultVecOffset, std::span<const float> lhsMat,
                        std::int32_t lhsMatOffset, std::span<const float> rhsVec, std::int32_t rhsVecOffset) {
    Scratch& s = scratch();
    // As in multiplyMM, every range is checked before any write, and the staging lets resultVec
    // overlap the matrix or rhsVec.
    arraycopy(resultVec, resultVecOffset, s.vectorResult, 0, 4);
    arraycopy(lhsMat, lhsMatOffset, s.vectorMatrix, 0, 16);
    arraycopy(rhsVec, rhsVecOffset, s.vectorRhs, 0, 4);
    const auto& m = s.vectorMatrix;
    const auto& v = s.vectorRhs;
    // Elements k, 4 + k, 8 + k and 12 + k form row k of the matrix, which is dotted with the
    // vector.
    for (std::size_t k = 0; k < 4; ++k)
        s.vectorResult[k] = m[k] * v[0] + m[4 + k] * v[1] + m[8 + k] * v[2] + m[12 + k] * v[3];
    arraycopy(s.vectorResult, 0, resultVec, resultVecOffset, 4);
}

void Matrix::transposeM(std::span<float> mTrans, std::int32_t mTransOffset, std::span<const float> m,
                        std::int32_t mOffset) {
    At<float> t(mTrans, mTransOffset);
    At<const float> src(m, mOffset);
    // Element j of source column i becomes element i of result column j. Writes go straight to
    // mTrans through checked indices, in the order t[i], t[i + 4], t[i + 8], t[i + 12].
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t mBase = 4 * i;
        t[i] = src[mBase];
        t[i + 4] = src[mBase + 1];
        t[i + 8] = src[mBase + 2];
        t[i + 12] = src[mBase + 3];
    }
}

bool Matrix::invertM(std::span<float> mInv, std::int32_t mInvOffset, std::span<const float> m, std::int32_t mOffset) {
    At<const float> src(m, mOffset);
    float a[16];
    // All 16 source elements are read into a local copy first, so a bad source offset throws
    // before mInv is touched, and mInv may be the same storage as m.
    for (std::int32_t k = 0; k < 16; ++k) a[k] = src[k];

    // Works on B = the transpose of m (B[i][j] = a[4i + j]): the inverse of the transpose is the
    // transpose of the inverse, so B's inverse in row-major order is m's inverse in column-major order.
    auto b = [&a](int i, int j) { return a[4 * i + j]; };
    // s0..s5 are the 2x2 determinants of rows 0 and 1 of B for each pair of columns, and c0..c5
    // are those of rows 2 and 3. Each cofactor below combines three of them.
    const float s0 = b(0, 0) * b(1, 1) - b(1, 0) * b(0, 1);
    const float s1 = b(0, 0) * b(1, 2) - b(1, 0) * b(0, 2);
    const float s2 = b(0, 0) * b(1, 3) - b(1, 0) * b(0, 3);
    const float s3 = b(0, 1) * b(1, 2) - b(1, 1) * b(0, 2);
    const float s4 = b(0, 1) * b(1, 3) - b(1, 1) * b(0, 3);
    const float s5 = b(0, 2) * b(1, 3) - b(1, 2) * b(0, 3);
    const float c5 = b(2, 2) * b(3, 3) - b(3, 2) * b(2, 3);
    const float c4 = b(2, 1) * b(3, 3) - b(3, 1) * b(2, 3);
    const float c3 = b(2, 1) * b(3, 2) - b(3, 1) * b(2, 2);
    const float c2 = b(2, 0) * b(3, 3) - b(3, 0) * b(2, 3);
    const float c1 = b(2, 0) * b(3, 2) - b(3, 0) * b(2, 2);
    const float c0 = b(2, 0) * b(3, 1) - b(3, 0) * b(2, 1);

    // The cofactors (adjugate) in the order of the result's elements.
    float C[16];
    C[0] = b(1, 1) * c5 - b(1, 2) * c4 + b(1, 3) * c3;
    C[1] = -b(0, 1) * c5 + b(0, 2) * c4 - b(0, 3) * c3;
    C[2] = b(3, 1) * s5 - b(3, 2) * s4 + b(3, 3) * s3;
    C[3] = -b(2, 1) * s5 + b(2, 2) * s4 - b(2, 3) * s3;
    C[4] = -b(1, 0) * c5 + b(1, 2) * c2 - b(1, 3) * c1;
    C[5] = b(0, 0) * c5 - b(0, 2) * c2 + b(0, 3) * c1;
    C[6] = -b(3, 0) * s5 + b(3, 2) * s2 - b(3, 3) * s1;
    C[7] = b(2, 0) * s5 - b(2, 2) * s2 + b(2, 3) * s1;
    C[8] = b(1, 0) * c4 - b(1, 1) * c2 + b(1, 3) * c0;
    C[9] = -b(0, 0) * c4 + b(0, 1) * c2 - b(0, 3) * c0;
    C[10] = b(3, 0) * s4 - b(3, 1) * s2 + b(3, 3) * s0;
    C[11] = -b(2, 0) * s4 + b(2, 1) * s2 - b(2, 3) * s0;
    C[12] = -b(1, 0) * c3 + b(1, 1) * c1 - b(1, 2) * c0;
    C[13] = b(0, 0) * c3 - b(0, 1) * c1 + b(0, 2) * c0;
    C[14] = -b(3, 0) * s3 + b(3, 1) * s1 - b(3, 2) * s0;
    C[15] = b(2, 0) * s3 - b(2, 1) * s1 + b(2, 2) * s0;

    // Expansion along column 0 of B: a[4i] is B[i][0], and C[i] is its cofactor.
    const float det = a[0] * C[0] + a[4] * C[1] + a[8] * C[2] + a[12] * C[3];
    // A zero determinant returns false and leaves mInv unwritten. NaN compares unequal to zero, so
    // a NaN input reaches the division, writes NaN elements and returns true.
    if (det == 0.0f) return false;
    const float invDet = 1.0f / det;
    At<float> out(mInv, mInvOffset);
    // Element k of the result is cofactor k divided by the determinant. For the identity, det is 1
    // and C equals the identity.
    for (std::int32_t k = 0; k < 16; ++k) out[k] = C[k] * invDet;
    return true;
}

void Matrix::orthoM(std::span<float> m, std::int32_t mOffset, float left, float right, float bottom, float top,
                    float near, float far) {
    // Equal bounds would divide by zero below; all three pairs are checked before anything is
    // written.
    if (left == right) throw InvalidArgumentError("left == right");
    if (bottom == top) throw InvalidArgumentError("bottom == top");
    if (near == far) throw InvalidArgumentError("near == far");
    // Example: left 0 and right 2 give rw 0.5, so o[0] = 1 and o[12] = -1, which maps x = 0 to -1
    // and x = 2 to 1.
    const float rw = 1.0f / (right - left);
    const float rh = 1.0f / (top - bottom);
    const float rd = 1.0f / (far - near);
    At<float> o(m, mOffset);
    o[0] = 2.0f * rw;
    o[5] = 2.0f * rh;
    // The z scale is negated: eye-space z = -near maps to -1 and z = -far maps to 1.
    o[10] = -2.0f * rd;
    o[12] = -(right + left) * rw;
    o[13] = -(top + bottom) * rh;
    o[14] = -(far + near) * rd;
    o[15] = 1.0f;
    // The other nine elements are zeroed only after the diagonal and column 3 are set.
    for (std::int32_t k : {1, 2, 3, 4, 6, 7, 8, 9, 11}) o[k] = 0.0f;
}

void Matrix::frustumM(std::span<float> m, std::int32_t offset, float left, float right, float bottom, float top,
                      float near, float far) {
    if (left == right) throw InvalidArgumentError("left == right");
    if (top == bottom) throw InvalidArgumentError("top == bottom");
    if (near == far) throw InvalidArgumentError("near == far");
    // Both planes must lie at positive distances. These checks follow the equality checks, so near
    // == far == 0 reports "near == far".
    if (near <= 0.0f) throw InvalidArgumentError("near <= 0.0f");
    if (far <= 0.0f) throw InvalidArgumentError("far <= 0.0f");
    const float rw = 1.0f / (right - left);
    const float rh = 1.0f / (top - bottom);
    // rd is 1 / (near - far). With near 1 and far 3, rd is -0.5, so o[10] = -2 and o[14] = -3.
    const float rd = 1.0f / (near - far);
    At<float> o(m, offset);
    o[0] = 2.0f * near * rw;
    o[5] = 2.0f * near * rh;
    o[8] = (right + left) * rw;
    o[9] = (top + bottom) * rh;
    o[10] = (far + near) * rd;
    o[14] = 2.0f * far * near * rd;
    // o[11] = -1 copies -z into w, which gives the perspective divide.
    o[11] = -1.0f;
    for (std::int32_t k : {1, 2, 3, 4, 6, 7, 12, 13, 15}) o[k] = 0.0f;
}

void Matrix::perspectiveM(std::span<float> m, std::int32_t offset, float fovy, float aspect, float zNear,
                          float zFar) {
    const float t = static_cast<float>(std::tan(static_cast<double>(fovy) * 0.008726646259971648));
    const float f = 1.0f / t;
    // rr is 1 / (zNear - zFar). With zNear 1 and zFar 3 it is -0.5, so o[10] = -2 and o[14] = -3,
    // as in frustumM.
    const float rr = 1.0f / (zNear - zFar);
    At<float> o(m, offset);
    // Elements are written in index order from 0 to 15, so a short destination is filled up to its
    // end before the check throws.
    o[0] = f / aspect;
    for (std::int32_t k = 1; k <= 4; ++k) o[k] = 0.0f;
    o[5] = f;
    for (std::int32_t k = 6; k <= 9; ++k) o[k] = 0.0f;
    o[10] = (zFar + zNear) * rr;
    o[11] = -1.0f;
    o[12] = 0.0f;
    o[13] = 0.0f;
    o[14] = 2.0f * zFar * zNear * rr;
    o[15] = 0.0f;
}

// Used to normalise axes and directions; for example, (3, 4, 0) gives 5.
float Matrix::length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

void Matrix::setIdentityM(std::span<float> sm, std::int32_t smOffset) {
    At<float> o(sm, smOffset);
    // All elements are zeroed first, then the diagonal is set: k += 5 visits 0, 5, 10 and 15.
    for (std::int32_t k = 0; k < 16; ++k) o[k] = 0.0f;
    for (std::int32_t k = 0; k < 16; k += 5) o[k] = 1.0f;
}

void Matrix::scaleM(std::span<float> sm, std::int32_t smOffset, std::span<const float> m, std::int32_t mOffset,
                    float x, float y, float z) {
    At<float> o(sm, smOffset);
    At<const float> src(m, mOffset);
    // Columns 0, 1 and 2 of m are scaled by x, y and z and column 3 is copied, giving m times
    // diag(x, y, z, 1). Each element is read just before its own write, so sm may be m at the same
    // offset.
    for (std::int32_t i = 0; i < 4; ++i) {
        o[i] = src[i] * x;
        o[4 + i] = src[4 + i] * y;
        o[8 + i] = src[8 + i] * z;
        o[12 + i] = src[12 + i];
    }
}

void Matrix::scaleM(std::span<float> m, std::int32_t mOffset, float x, float y, float z) {
    At<float> o(m, mOffset);
    // Column 3 is left as it is; only the first three columns are scaled in place.
    for (std::int32_t i = 0; i < 4; ++i) {
        o[i] = o[i] * x;
        o[4 + i] = o[4 + i] * y;
        o[8 + i] = o[8 + i] * z;
    }
}

void Matrix::translateM(std::span<float> tm, std::int32_t tmOffset, std::span<const float> m, std::int32_t mOffset,
                        float x, float y, float z) {
    At<float> o(tm, tmOffset);
    At<const float> src(m, mOffset);
    // The first three columns are copied unchanged, and column 3 becomes m times (x, y, z, 1), so
    // the result is m followed by the translation.
    for (std::int32_t i = 0; i < 12; ++i) o[i] = src[i];
    for (std::int32_t i = 0; i < 4; ++i) o[12 + i] = src[i] * x + src[4 + i] * y + src[8 + i] * z + src[12 + i];
}

void Matrix::translateM(std::span<float> m, std::int32_t mOffset, float x, float y, float z) {
    At<float> o(m, mOffset);
    // In-place form of the same product: column 3 gains x, y and z times columns 0, 1 and 2. For
    // example, the identity translated by (1, 2, 3) gets o[12..14] = 1, 2, 3.
    for (std::int32_t i = 0; i < 4; ++i) o[12 + i] = o[12 + i] + (o[i] * x + o[4 + i] * y + o[8 + i] * z);
}

void Matrix::rotateM(std::span<float> rm, std::int32_t rmOffset, std::span<const float> m, std::int32_t mOffset,
                     float a, float x, float y, float z) {
    Scratch& s = scratch();
    // The rotation goes into the first 16 floats of the Scratch rotation buffer. multiplyMM then
    // stages it again, so rm = m times R and rm may overlap m.
    setRotateM(s.rotation, 0, a, x, y, z);
    multiplyMM(rm, rmOffset, m, mOffset, s.rotation, 0);
}

void Matrix::rotateM(std::span<float> m, std::int32_t mOffset, float a, float x, float y, float z) {
    Scratch& s = scratch();
    setRotateM(s.rotation, 0, a, x, y, z);
    // The product goes into the second 16 floats of the same buffer, so m is overwritten only by
    // the final copy, once the product is complete.
    multiplyMM(s.rotation, 16, m, mOffset, s.rotation, 0);
    arraycopy(s.rotation, 16, m, mOffset, 16);
}

void Matrix::setRotateM(std::span<float> rm, std::int32_t rmOffset, float a, float x, float y, float z) {
    At<float> o(rm, rmOffset);
    // The border is written before the 3x3 block, so a destination that is too short fails with
    // the border partly written.
    clearAffineBorder(o);
    const float radians = a * DEG_TO_RAD;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    // Only exact unit axes take these shortcuts; an axis like (2, 0, 0) goes through the general
    // branch. Example: 90 degrees about z gives o[1] = s, about 1, and o[4] = -s, about -1.
    if (x == 1.0f && y == 0.0f && z == 0.0f) {
        o[5] = c;
        o[10] = c;
        o[6] = s;
        o[9] = -s;
        o[1] = 0.0f;
        o[2] = 0.0f;
        o[4] = 0.0f;
        o[8] = 0.0f;
        o[0] = 1.0f;
    } else if (x == 0.0f && y == 1.0f && z == 0.0f) {
        o[0] = c;
        o[10] = c;
        o[8] = s;
        o[2] = -s;
        o[1] = 0.0f;
        o[4] = 0.0f;
        o[6] = 0.0f;
        o[9] = 0.0f;
        o[5] = 1.0f;
    } else if (x == 0.0f && y == 0.0f && z == 1.0f) {
        o[0] = c;
        o[5] = c;
        o[1] = s;
        o[4] = -s;
        o[2] = 0.0f;
        o[6] = 0.0f;
        o[8] = 0.0f;
        o[9] = 0.0f;
        o[10] = 1.0f;
    } else {
        // An axis of exactly unit length is used as given. A zero axis gives an infinite
        // reciprocal and so NaN elements.
        const float len = length(x, y, z);
        if (len != 1.0f) {
            const float recipLen = 1.0f / len;
            x *= recipLen;
            y *= recipLen;
            z *= recipLen;
        }
        const float nc = 1.0f - c;
        // Rodrigues' rotation matrix about the unit axis, stored column-major, so o[4] is row 0 of
        // column 1.
        o[0] = x * x * nc + c;
        o[4] = x * y * nc - z * s;
        o[8] = z * x * nc + y * s;
        o[1] = x * y * nc + z * s;
        o[5] = y * y * nc + c;
        o[9] = y * z * nc - x * s;
        o[2] = z * x * nc - y * s;
        o[6] = y * z * nc + x * s;
        o[10] = z * z * nc + c;
    }
}

void Matrix::setRotateEulerM(std::span<float> rm, std::int32_t rmOffset, float x, float y, float z) {
    // The angles arrive in degrees and are converted in place.
    x *= DEG_TO_RAD;
    y *= DEG_TO_RAD;
    z *= DEG_TO_RAD;
    const float cx = std::cos(x);
    const float sx = std::sin(x);
    const float cy = std::cos(y);
    const float sy = std::sin(y);
    const float cz = std::cos(z);
    const float sz = std::sin(z);
    At<float> o(rm, rmOffset);
    // The rotation block first, then the zeros: a short destination keeps what lies past the
    // first element that does not fit in this order.
    o[0] = cy * cz;
    o[1] = -(cy * sz);
    o[2] = sy;
    o[4] = cx * sy * cz + cx * sz;
    o[5] = cx * cz - cx * sy * sz;
    o[6] = -(sx * cy);
    o[8] = sx * sz - sx * sy * cz;
    o[9] = sx * sy * sz + sx * cz;
    o[10] = cx * cy;
    clearAffineBorder(o);
}

void Matrix::setLookAtM(std::span<float> rm, std::int32_t rmOffset, float eyeX, float eyeY, float eyeZ,
                        float centerX, float centerY, float centerZ, float upX, float upY, float upZ) {
    // f is the unit view direction from eye to center; an eye equal to center gives a zero length
    // and NaN elements.
    float fx = centerX - eyeX;
    float fy = centerY - eyeY;
    float fz = centerZ - eyeZ;
    const float rlf = 1.0f / length(fx, fy, fz);
    fx *= rlf;
    fy *= rlf;
    fz *= rlf;

    // s = f x up, normalised, is the right vector; an up parallel to f makes it zero and the
    // result NaN.
    float sx = fy * upZ - fz * upY;
    float sy = fz * upX - fx * upZ;
    float sz = fx * upY - fy * upX;
    const float rls = 1.0f / length(sx, sy, sz);
    sx *= rls;
    sy *= rls;
    sz *= rls;

    // u = s x f is already unit length because s and f are perpendicular unit vectors, so it is
    // not normalised.
    const float ux = sy * fz - sz * fy;
    const float uy = sz * fx - sx * fz;
    const float uz = sx * fy - sy * fx;

    At<float> o(rm, rmOffset);
    // s, u and -f fill rows 0, 1 and 2 of the rotation block, so the camera looks down -z.
    o[0] = sx;
    o[1] = ux;
    o[2] = -fx;
    o[4] = sy;
    o[5] = uy;
    o[6] = -fy;
    o[8] = sz;
    o[9] = uz;
    o[10] = -fz;
    clearAffineBorder(o);
    // The translation by -eye is multiplied in after the border is reset, giving R times T(-eye).
    // With eye (0, 0, 5) looking at the origin and up (0, 1, 0), o[14] becomes -5.
    translateM(rm, rmOffset, -eyeX, -eyeY, -eyeZ);
}

}  // namespace engine
