// The keys of the shown scene's named timers and the one operation that registers them.
#pragma once

#include "engine/common/Enum.h"
#include "engine/timers/TimersMap.h"

namespace veltora {

ENGINE_ENUM(Timers, Planes1, Planes2)

// Registers both plane timers (80 s and 70 s), rotating, at 0.
void initializeTimers(engine::TimersMap& timers);

}  // namespace veltora
