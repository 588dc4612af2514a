// The time of day for scenes lit differently by day and by night: a setting (automatic or one
// fixed period) and the period in effect, chosen from the local clock when automatic. The period
// is picked from the fraction of the day in 32-bit floats, so 17:00 and 19:00 fall exactly on the
// bounds 0.7083333 and 0.7916667.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(TimeOfDay, Auto, Night, Dawn, Day, Dusk)

// "auto", "night", "dawn", "day", "dusk" compared exactly; any other text gives Auto.
TimeOfDay timeOfDayFromString(std::string_view time);

// The local hour (0-23) and minute (0-59), each from its own reading of the clock and time zone.
std::int32_t getCurrentHour();
std::int32_t getCurrentMinute();

class DynamicTimeOfDay {
public:
    DynamicTimeOfDay() = default;

    // Stores the setting, then updates the period.
    void setTimeOfDay(TimeOfDay timeOfDay);

    // Recomputes the period; true only when the automatic choice changed it.
    bool updateTimeOfDay();

    // The period in effect; absent before the first update, never Auto once set.
    std::optional<TimeOfDay> dynamicTimeOfDay() const { return dynamicTimeOfDay_; }

private:
    TimeOfDay timeOfDay_ = TimeOfDay::Auto;
    std::optional<TimeOfDay> dynamicTimeOfDay_;
};

}  // namespace engine
