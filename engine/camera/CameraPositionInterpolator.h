// CameraPositionInterpolator: moves a camera between the two ends of one pair as its timer runs
// from 0 to 1. The progress is kept in double precision (`timer` is its float copy) so that long
// flights at high frame rates do not stall on float rounding. The pose vectors and `matrix` are
// the same objects for the interpolator's whole life, overwritten in place: callers may keep
// references to them and copy what they need to keep.
#pragma once

#include <memory>
#include <vector>

#include "engine/camera/CameraPositionPair.h"
#include "engine/math/Vec3.h"

namespace engine {

class CameraPositionInterpolator {
public:
    explicit CameraPositionInterpolator(bool isSmooth) : isSmooth(isSmooth) {}

    CameraPositionInterpolator(const CameraPositionInterpolator&) = delete;
    CameraPositionInterpolator& operator=(const CameraPositionInterpolator&) = delete;

    // Ease the motion with smoothstep.
    bool isSmooth;
    // World units per millisecond.
    float speed = 0.0f;
    // Fly from `end` to `start`.
    bool reverse = false;

    // Progress of the current pass, 0 to 1.
    float timer() const { return timer_; }
    // The interpolator's own view matrix, reading the rotation as angles in radians.
    const std::vector<float>& matrix() const { return matrix_; }
    // The interpolated eye.
    const Vec3& cameraPosition() const { return cameraPosition_; }
    // The interpolated look-at point.
    const Vec3& cameraRotation() const { return cameraRotation_; }

    // Stores the pair and computes the pass duration; the timer is left as it is. An absent pair
    // raises "position is not set" and leaves the interpolator without one.
    void setPosition(std::shared_ptr<CameraPositionPair> value);
    // Takes effect at the next setPosition.
    void setMinDuration(float value) { minDuration_ = value; }
    // Moves the camera to progress `value` without touching the time of the last step.
    void setTimer(double value);
    // Advances the progress by the time since the previous step; the first step only records it.
    void iterate(double timeNow);
    // Back to the start of the pass, with no previous step.
    void reset();

private:
    void updateMatrix();

    std::vector<float> matrix_ = std::vector<float>(16, 0.0f);
    Vec3 cameraPosition_;
    Vec3 cameraRotation_;
    std::shared_ptr<CameraPositionPair> position_;
    float timer_ = 0.0f;
    double timerD_ = 0.0;
    // 0 means no previous step.
    double lastTime_ = 0.0;
    float duration_ = 0.0f;
    float minDuration_ = 3000.0f;
};

}  // namespace engine
