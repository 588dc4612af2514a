// CullFace: which faces a draw culls. The renderer reads the entries by name text.
#pragma once

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(CullFace, FRONT, BACK, FRONT_AND_BACK, DISABLED)

}  // namespace engine
