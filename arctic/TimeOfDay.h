// The arctic scene's own time of day. Its ordinal indexes the colour, palette and sky tables, so
// the entry order is part of the data.
#pragma once

#include "engine/common/Enum.h"

namespace arctic {

ENGINE_ENUM(TimeOfDay, Day, Night, Sunrise, Sunset)

}  // namespace arctic
