// CommandType: the fixed type entry each command class reports; `value` equals the position.
#pragma once

#include <cstdint>

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(CommandType, NOOP, GROUP, CLEAR_COLOR, CLEAR, VIGNETTE, DRAW_MESH, BLURRED_PASS, DRAW_BLURRED, RENDER_PASS,
            MAIN_PASS, CUSTOM)

constexpr std::int32_t value(CommandType type) { return ordinal(type); }

}  // namespace engine
