// How a scene's camera is meant to move. Part of the engine's interface for scenes; no engine
// routine reads it.
#pragma once

#include <cstdint>

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(CameraMode, ROTATING, RANDOM_POSITIONS, FIXED)

// The entry's integer value, equal to its position.
constexpr std::int32_t value(CameraMode mode) { return ordinal(mode); }

}  // namespace engine
