/*
 * Answers power-source questions by asking the system's power sources each time.
 * currentPowerSource maps the providing type's text to the enum and treats an unknown or absent
 * type as external power. getBatteryLevel scans the source descriptions and takes the first one
 * with usable integer capacities. When none qualifies, it reports a full battery.
 */
#include "Veltora_3D/shell/PowerSource.h"

#include <algorithm>
#include <cstdint>

#include "platform/system/System.h"

namespace app {

PowerSource powerSourceFromString(std::string_view type) {
    // The comparison is an exact string match, so different casing falls through to external
    // power.
    if (type == sys::BATTERY_POWER) return PowerSource::internalBattery;
    if (type == sys::UPS_POWER) return PowerSource::externalUPS;
    return PowerSource::externalUnlimited;
}

PowerSource currentPowerSource() {
    std::optional<std::string> type = sys::powerSources().providingPowerSourceType();
    return type ? powerSourceFromString(*type) : PowerSource::externalUnlimited;
}

double getBatteryLevel() {
    std::optional<sys::PowerSourceList> list = sys::powerSources().copyPowerSourcesList();
    // When the list cannot be read, the battery is reported as full.
    if (!list) return 1.0;
    for (const std::optional<sys::PowerSourceDescription>& description : *list) {
        if (!description) continue;
        auto current = description->find(sys::CURRENT_CAPACITY_KEY);
        auto max = description->find(sys::MAX_CAPACITY_KEY);
        if (current == description->end() || max == description->end()) continue;
        const std::int64_t* c = std::get_if<std::int64_t>(&current->second);
        const std::int64_t* m = std::get_if<std::int64_t>(&max->second);
        // Non-integer capacities are skipped. For example, 55 of 100 gives 0.55, and 110 of 100 is
        // clamped to 1.0.
        if (!c || !m || *m <= 0) continue;
        return std::clamp(static_cast<double>(*c) / static_cast<double>(*m), 0.0, 1.0);
    }
    return 1.0;
}

}  // namespace app
