// The arctic scene's timer keys. `Camera` is never registered: the camera flight is timed by the
// camera animator.
#pragma once

#include "engine/common/Enum.h"
#include "engine/timers/TimersMap.h"

namespace arctic {

ENGINE_ENUM(Timers, Camera, Water, WaterLarge, CloudsAnimation, CloudsRotation, BirdsFly, BirdWings1, BirdWings2,
            Ships, PenguinIdle, PenguinIdle2, SealIdleAnim, SealWalkAnim, SealWalkSpline)

// Registers the thirteen rotating timers of the scene with their periods in milliseconds.
void initializeTimers(engine::TimersMap& timers);

}  // namespace arctic
