/*
 * Registers the scene's two plane timers, each with its own period.
 */
#include "veltora/Timers.h"

namespace veltora {

void initializeTimers(engine::TimersMap& timers) {
    timers.addKey(Timers::Planes1, 80000.0f);
    timers.addKey(Timers::Planes2, 70000.0f);
}

}  // namespace veltora
