// The providing power source and the battery's charge fraction, read from the installed system's
// power sources each time they are asked for.
#pragma once

#include <string_view>

#include "engine/common/Enum.h"

namespace app {

ENGINE_ENUM(PowerSource, internalBattery, externalUnlimited, externalUPS)

// Exact, case-sensitive: "Battery Power", "UPS Power"; every other text is external power.
PowerSource powerSourceFromString(std::string_view type);

// The system's providing power source, asked afresh; a system that reports no type counts as
// external power, so nothing is throttled on a guess.
PowerSource currentPowerSource();

// The first source reporting integer "Current Capacity" and "Max Capacity" gives current / max;
// 1.0 when none does. A maximum of 0 or below does not qualify, so no division by zero, and the
// fraction is clamped to 0..1 for a source that reports more than its maximum.
double getBatteryLevel();

}  // namespace app
