/*
 * Hands the block to the main queue, run once after the given seconds.
 */
#include "Veltora_3D/shell/Delay.h"

#include "platform/system/System.h"

namespace app {

void delayFor(double seconds, std::function<void()> block) { sys::mainQueue().asyncAfter(seconds, std::move(block)); }

}  // namespace app
