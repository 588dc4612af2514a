// Power sources: the providing source's type text, a change notification that the system may
// refuse, and a snapshot of per-source descriptions ("Current Capacity", "Max Capacity", ...).
// Descriptions are typed dictionaries so that a value of the wrong type can be told apart.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/rx/Cancellable.h"

namespace sys {

inline const std::string BATTERY_POWER = "Battery Power";
inline const std::string AC_POWER = "AC Power";
inline const std::string UPS_POWER = "UPS Power";
inline const std::string CURRENT_CAPACITY_KEY = "Current Capacity";
inline const std::string MAX_CAPACITY_KEY = "Max Capacity";
inline const std::string POWER_SOURCE_STATE_KEY = "Power Source State";
inline const std::string TYPE_KEY = "Type";

using PowerSourceValue = std::variant<bool, std::int64_t, double, std::string>;
using PowerSourceDescription = std::map<std::string, PowerSourceValue>;
// One entry per source in the system's order; an entry without a description is nullopt.
using PowerSourceList = std::vector<std::optional<PowerSourceDescription>>;

class PowerSources {
public:
    virtual ~PowerSources() = default;
    // One of BATTERY_POWER, AC_POWER, UPS_POWER; nullopt when the system reports none. Asked afresh.
    virtual std::optional<std::string> providingPowerSourceType() = 0;
    // Registers `callback` to run on the main thread for each power-source change; nullopt when the
    // system refuses. The registration ends with the returned handle.
    virtual std::optional<rx::Cancellable> createLimitedPowerNotification(std::function<void()> callback) = 0;
    // The sources' descriptions; nullopt when there is no snapshot or no list.
    virtual std::optional<PowerSourceList> copyPowerSourcesList() = 0;
};

}  // namespace sys
