// The brutalism scene's timer keys. The scene registers none of them: its camera is timed by the
// camera animator alone.
#pragma once

#include "engine/common/Enum.h"

namespace brutalism {

ENGINE_ENUM(Timers, Camera)

}  // namespace brutalism
