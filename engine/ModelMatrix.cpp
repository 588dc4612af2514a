/*
 * Fills the span with the model matrix by chained in-place Matrix calls starting from identity.
 */
#include "engine/ModelMatrix.h"

#include "engine/math/Matrix.h"

namespace engine {

void composeModelMatrix(std::span<float> m, float tx, float ty, float tz, float rx, float ry, float rz, float sx,
                        float sy, float sz) {
    Matrix::setIdentityM(m, 0);
    Matrix::translateM(m, 0, tx, ty, tz);
    // Each call post-multiplies, so on a vertex the rotations act Z first, then Y, then X.
    Matrix::rotateM(m, 0, rx, 1.0f, 0.0f, 0.0f);
    Matrix::rotateM(m, 0, ry, 0.0f, 1.0f, 0.0f);
    Matrix::rotateM(m, 0, rz, 0.0f, 0.0f, 1.0f);
    Matrix::scaleM(m, 0, sx, sy, sz);
}

}  // namespace engine
