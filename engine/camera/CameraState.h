// The two states of a camera path animator: flying one pair back and forth, or flying the
// transition to the next pair.
#pragma once

#include <cstdint>

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(CameraState, ANIMATING, TRANSITIONING)

// The entry's integer value, equal to its position.
constexpr std::int32_t value(CameraState state) { return ordinal(state); }

}  // namespace engine
