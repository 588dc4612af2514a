/*
 * Keeps one pass over a camera pair. setPosition fixes the pass duration, and iterate and setTimer
 * move the double-precision progress. Every change ends in updateMatrix, which rewrites the pose
 * vectors and the view matrix in place. updateMatrix throws while no pair is set, so setPosition
 * must come before reset, setTimer or iterate.
 */
#include "engine/camera/CameraPositionInterpolator.h"

#include <cmath>
#include <utility>

#include "engine/common/Arithmetic.h"
#include "engine/common/Errors.h"
#include "engine/math/MathUtils.h"
#include "engine/math/Matrix.h"

namespace engine {
namespace {

// The float constants of the matrix as written: pi/2 in single precision, and the
// radians-to-degrees factor 57.2958 (not 180/pi).
constexpr float HALF_PI = 1.5707964f;
constexpr float TO_DEGREES = 57.2958f;

float lerp(float from, float to, float t) { return from + t * (to - from); }

}  // namespace

void CameraPositionInterpolator::setPosition(std::shared_ptr<CameraPositionPair> value) {
    position_ = std::move(value);
    if (!position_) throw EngineError("position is not set");
    const Vec3& a = position_->start.position;
    const Vec3& b = position_->end.position;
    const float dx = b._x - a._x;
    const float dy = b._y - a._y;
    const float dz = b._z - a._z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Duration is distance over speed with a floor of minDuration. Distance 600 at speed 0.1 gives
    // 6000 ms, while distance 200 gives 2000 ms, raised to 3000 by the default minimum.
    duration_ = fmax(distance / speed, minDuration_);
}

void CameraPositionInterpolator::setTimer(double value) {
    timerD_ = value;
    timer_ = static_cast<float>(value);
    updateMatrix();
}

void CameraPositionInterpolator::iterate(double timeNow) {
    if (lastTime_ != 0.0) {
        // Progress grows by elapsed time over duration: 16 ms of a 3000 ms pass adds about 0.0053.
        timerD_ += (timeNow - lastTime_) / static_cast<double>(duration_);
        // Clamped, so the pass rests at its far end until reset.
        if (timerD_ > 1.0) timerD_ = 1.0;
    }
    timer_ = static_cast<float>(timerD_);
    lastTime_ = timeNow;
    updateMatrix();
}

void CameraPositionInterpolator::reset() {
    timerD_ = 0.0;
    lastTime_ = 0.0;
    timer_ = 0.0f;
    updateMatrix();
}

void CameraPositionInterpolator::updateMatrix() {
    if (!position_) throw EngineError("position is not set");
    float t = timer_;
    if (isSmooth) {
        const float u = MathUtils::clamp(timer_, 0.0f, 1.0f);
        // Smoothstep 3u² - 2u³: u = 0.25 gives 0.15625 and 0.5 stays 0.5.
        t = (u * u) * (3.0f - (u + u));
    }
    // reverse swaps the ends, so t runs from end to start.
    const CameraPosition& from = reverse ? position_->end : position_->start;
    const CameraPosition& to = reverse ? position_->start : position_->end;

    cameraPosition_._x = lerp(from.position._x, to.position._x, t);
    cameraPosition_._y = lerp(from.position._y, to.position._y, t);
    cameraPosition_._z = lerp(from.position._z, to.position._z, t);
    cameraRotation_._x = lerp(from.rotation._x, to.rotation._x, t);
    cameraRotation_._y = lerp(from.rotation._y, to.rotation._y, t);
    cameraRotation_._z = lerp(from.rotation._z, to.rotation._z, t);

    // The matrix is rebuilt from identity each time. It pitches about X offset by -π/2, turns
    // about Z and then Y, each angle converted from radians to degrees, and finally translates by
    // the negated eye.
    Matrix::setIdentityM(matrix_, 0);
    Matrix::rotateM(matrix_, 0, (cameraRotation_._x - HALF_PI) * TO_DEGREES, 1.0f, 0.0f, 0.0f);
    Matrix::rotateM(matrix_, 0, cameraRotation_._y * TO_DEGREES, 0.0f, 0.0f, 1.0f);
    Matrix::rotateM(matrix_, 0, cameraRotation_._z * TO_DEGREES, 0.0f, 1.0f, 0.0f);
    Matrix::translateM(matrix_, 0, -cameraPosition_._x, -cameraPosition_._y, -cameraPosition_._z);
}

}  // namespace engine
