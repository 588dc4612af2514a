// AttributeType: the role of a vertex attribute (position, normal, colour, texture coordinates,
// ambient occlusion, free attributes, single u/v components).
#pragma once

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(AttributeType, VERTEX, NORMAL, COLOR, UV0, UV1, UV2, AO, CUSTOM0, CUSTOM1, CUSTOM2, CUSTOM3, U0, V0, U1, V1,
            U2, V2)

}  // namespace engine
