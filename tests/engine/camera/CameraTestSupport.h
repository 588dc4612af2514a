// Pairs and animators for the camera tests.
#pragma once

#include <memory>
#include <vector>

#include "engine/camera/CameraPathAnimator.h"
#include "engine/camera/CameraPositionPair.h"
#include "engine/math/Vec3.h"

namespace engine::camera_test {

inline std::shared_ptr<CameraPositionPair> makePair(Vec3 startEye, Vec3 endEye, Vec3 startAt = {}, Vec3 endAt = {},
                                                    float speedMultiplier = 1.0f) {
    return std::make_shared<CameraPositionPair>(CameraPosition(startEye, startAt), CameraPosition(endEye, endAt),
                                                speedMultiplier);
}

// Pair i flies from (100 i, 0, 0) to (100 i, 0, 30) looking from (0, 10 i, 0) to (0, 10 i, 6).
inline std::vector<std::shared_ptr<CameraPositionPair>> makePairs(int count) {
    std::vector<std::shared_ptr<CameraPositionPair>> pairs;
    for (int i = 0; i < count; ++i) {
        const float f = static_cast<float>(i);
        pairs.push_back(makePair({100.0f * f, 0.0f, 0.0f}, {100.0f * f, 0.0f, 30.0f}, {0.0f, 10.0f * f, 0.0f},
                                 {0.0f, 10.0f * f, 6.0f}));
    }
    return pairs;
}

// The speed is so high that every pass lasts its minimum duration: 3000 ms a pass, 2000 ms a
// transition.
inline constexpr float FAST = 1.0e6f;
inline constexpr float PASS_MS = 3000.0f;
inline constexpr float TRANSITION_MS = 2000.0f;

}  // namespace engine::camera_test
