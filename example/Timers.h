// The example scene's timer keys; only AnimalAnimation and Water are read.
#pragma once

#include "engine/common/Enum.h"

namespace example {

ENGINE_ENUM(Timers, Clouds1, Clouds2, BirdsFly, Camera, Water, BirdWings1, BirdWings2, AnimalAnimation, ShootingStar)

}  // namespace example
