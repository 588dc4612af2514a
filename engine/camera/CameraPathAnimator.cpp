/*
 * Drives one CameraPositionInterpolator through a list of camera pairs. In ANIMATING it flies the
 * current pair and flips and restarts the flight whenever the timer reaches 1. TRANSITIONING
 * instead flies a one-off pair from the live pose to the midpoint of the next pair, then returns
 * to ANIMATING at timer 0.5 of that pair. setCameras must come before the second animate call,
 * since the interpolator throws while it has no pair.
 */
#include "engine/camera/CameraPathAnimator.h"

#include <string>
#include <utility>

#include "engine/common/Arithmetic.h"
#include "engine/common/Errors.h"
#include "engine/math/MathUtils.h"

namespace engine {
namespace {

// Midpoint of from and to; the transition aims at the middle of the next pair with it.
float halfway(float from, float to) { return (to - from) * 0.5f + from; }

Vec3 halfway(const Vec3& from, const Vec3& to) {
    return Vec3(halfway(from._x, to._x), halfway(from._y, to._y), halfway(from._z, to._z));
}

}  // namespace

CameraPathAnimator::CameraPathAnimator(float speed, float minDuration, float transitionDuration, bool isSmooth)
    : speed(speed),
      minDuration(minDuration),
      transitionDuration(transitionDuration),
      positionInterpolator_(std::make_shared<CameraPositionInterpolator>(isSmooth)) {
    positionInterpolator_->speed = speed;
    positionInterpolator_->setMinDuration(minDuration * minDurationCoefficient_);
}

void CameraPathAnimator::setMinDurationCoefficient(float value) {
    minDurationCoefficient_ = value;
    applyCurrentCamera();
}

void CameraPathAnimator::setCameras(std::vector<std::shared_ptr<CameraPositionPair>> value, bool randomizeCamera) {
    cameras_ = std::move(value);
    // The index is reset before applyCurrentCamera, so the check runs against the new list; an
    // empty list throws here.
    currentCamera_ = 0;
    applyCurrentCamera();
    // Draws from nextRandom with the current index 0, then restarts on the result.
    if (randomizeCamera) randomCamera();
}

const std::shared_ptr<CameraPositionPair>& CameraPathAnimator::currentCameraPair() const {
    return cameraAt(currentCamera_);
}

const std::shared_ptr<CameraPositionPair>& CameraPathAnimator::cameraAt(std::int32_t index) const {
    // For example, index 3 with 3 pairs raises "Index 3 out of bounds for length 3".
    if (index < 0 || index >= cameraCount())
        throw IndexOutOfRangeError("Index " + std::to_string(index) + " out of bounds for length " +
                                   std::to_string(cameraCount()));
    return cameras_[static_cast<std::size_t>(index)];
}

void CameraPathAnimator::nextCamera() {
    if (enabled) setCameraState(CameraState::TRANSITIONING);
}

void CameraPathAnimator::randomCamera() {
    currentCamera_ = MathUtils::nextRandom(cameraCount(), currentCamera_);
    applyCurrentCamera();
}

void CameraPathAnimator::setCameraState(CameraState newState) {
    // A request for the current state is ignored, so nextCamera during a transition does not move
    // on another pair.
    if (newState == state_) return;
    CameraPositionInterpolator& interpolator = *positionInterpolator_;
    if (newState == CameraState::TRANSITIONING) {
        // Advances cyclically: with 3 pairs, index 2 goes to 0.
        currentCamera_ = irem(wrapAdd(currentCamera_, 1), cameraCount());
        const std::shared_ptr<CameraPositionPair>& next = cameraAt(currentCamera_);
        // A null entry is caught only after the index has already moved on.
        if (!next) throw EngineError("position is not set");
        interpolator.setMinDuration(transitionDuration);
        // The transition pair starts at a new copy of the live pose and ends at the midpoint of
        // the next pair. Its duration takes transitionDuration as the minimum.
        interpolator.setPosition(std::make_shared<CameraPositionPair>(
            CameraPosition(interpolator.cameraPosition(), interpolator.cameraRotation()),
            CameraPosition(halfway(next->start.position, next->end.position),
                           halfway(next->start.rotation, next->end.rotation)),
            1.0f));
        // The pair's direction is saved and the transition always flies forward; the ANIMATING
        // branch restores it.
        savedReverse_ = interpolator.reverse;
        interpolator.reverse = false;
        interpolator.reset();
        state_ = CameraState::TRANSITIONING;
    } else {
        // Restarts the new current pair before setting its timer. Timer 0.5 is the midpoint in
        // either direction, and with smoothstep too (3 x 0.25 - 2 x 0.125 = 0.5).
        applyCurrentCamera();
        interpolator.reverse = savedReverse_;
        // The transition ended in the middle of the pair: carry on from there.
        interpolator.setTimer(0.5);
        state_ = CameraState::ANIMATING;
    }
}

void CameraPathAnimator::animate(double timeNow) {
    // The first frame only records the time; after each reset the interpolator also skips its own
    // first step.
    if (lastTime_ != 0.0) {
        CameraPositionInterpolator& interpolator = *positionInterpolator_;
        interpolator.iterate(timeNow);
        // The interpolator clamps its progress at 1, so this test holds once a pass is over.
        if (interpolator.timer() == 1.0f) {
            if (state_ == CameraState::ANIMATING) {
                // Fly the pair back; the reset interpolator rests one frame at the end.
                interpolator.reverse = !interpolator.reverse;
                interpolator.reset();
            } else {
                // The transition has arrived, so the animator switches to the next pair at its
                // midpoint.
                setCameraState(CameraState::ANIMATING);
            }
        }
    }
    lastTime_ = timeNow;
}

void CameraPathAnimator::changeDirection(float impulse) {
    // Ignored during a transition, which always flies forward.
    if (state_ == CameraState::TRANSITIONING) return;
    CameraPositionInterpolator& interpolator = *positionInterpolator_;
    // Zero or a positive impulse asks for reverse = true; NaN does too, because the comparison is
    // false.
    const bool wanted = !(impulse < 0.0f);
    if (interpolator.reverse == wanted) return;
    interpolator.reverse = wanted;
    // Mirrored progress on swapped ends keeps the camera where it is.
    const float t = 1.0f - interpolator.timer();
    interpolator.setTimer(static_cast<double>(t));
}

void CameraPathAnimator::applyCurrentCamera() {
    CameraPositionInterpolator& interpolator = *positionInterpolator_;
    // The coefficient is applied before setPosition because the duration is computed only there.
    // The reset then starts the pair from its beginning with no previous step.
    interpolator.setMinDuration(minDuration * minDurationCoefficient_);
    interpolator.setPosition(cameraAt(currentCamera_));
    interpolator.reset();
}

}  // namespace engine
