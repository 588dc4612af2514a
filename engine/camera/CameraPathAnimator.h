// CameraPathAnimator: flies a scene's camera back and forth along one of its stored pairs, and on
// request leaves the pair by a transition flight to the middle of the next pair or by a cut to a
// random pair. It owns the interpolator whose pose the scene reads after each `animate`. Only the
// start of a transition allocates (its pair); the per-frame step reuses everything.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/camera/CameraPositionInterpolator.h"
#include "engine/camera/CameraPositionPair.h"
#include "engine/camera/CameraState.h"

namespace engine {

class CameraPathAnimator {
public:
    CameraPathAnimator(float speed, float minDuration, float transitionDuration, bool isSmooth);

    CameraPathAnimator(const CameraPathAnimator&) = delete;
    CameraPathAnimator& operator=(const CameraPathAnimator&) = delete;

    // Given to the interpolator at construction only.
    float speed;
    // Shortest pass over a pair in milliseconds, before the coefficient; read at every restart.
    float minDuration;
    // Shortest transition flight in milliseconds.
    float transitionDuration;
    // Allows nextCamera.
    bool enabled = true;

    float minDurationCoefficient() const { return minDurationCoefficient_; }
    // Stores the factor on minDuration and restarts the current pair from its beginning.
    void setMinDurationCoefficient(float value);

    const std::shared_ptr<CameraPositionInterpolator>& positionInterpolator() const { return positionInterpolator_; }
    CameraState state() const { return state_; }
    float timer() const { return positionInterpolator_->timer(); }

    // Takes the pairs and starts pair 0 (then a random one when randomizeCamera). An empty list
    // raises the index error.
    void setCameras(std::vector<std::shared_ptr<CameraPositionPair>> value, bool randomizeCamera);
    const std::shared_ptr<CameraPositionPair>& currentCameraPair() const;

    void enable() { enabled = true; }
    void disable() { enabled = false; }

    // When enabled, starts the transition to the next pair.
    void nextCamera();
    // Restarts on another pair chosen at random, in any state; one draw from the generator.
    void randomCamera();
    void setCameraState(CameraState newState);
    // The per-frame step with the frame time in milliseconds; the first call only records it.
    void animate(double timeNow);
    // Reverses the flight without moving the camera: forward for impulse < 0, backward otherwise.
    void changeDirection(float impulse);

private:
    void applyCurrentCamera();
    const std::shared_ptr<CameraPositionPair>& cameraAt(std::int32_t index) const;
    std::int32_t cameraCount() const { return static_cast<std::int32_t>(cameras_.size()); }

    float minDurationCoefficient_ = 1.0f;
    std::shared_ptr<CameraPositionInterpolator> positionInterpolator_;
    CameraState state_ = CameraState::ANIMATING;
    std::vector<std::shared_ptr<CameraPositionPair>> cameras_;
    std::int32_t currentCamera_ = 0;
    // 0 means no previous step.
    double lastTime_ = 0.0;
    bool savedReverse_ = false;
};

}  // namespace engine
