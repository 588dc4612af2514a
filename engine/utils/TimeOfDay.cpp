/*
 * Chooses the lighting period from the local clock and keeps a DynamicTimeOfDay's period in step
 * with its setting. periodAt turns hour and minute into a fraction of the day and compares it
 * against fixed bounds. updateTimeOfDay uses periodAt only when the setting is Auto; otherwise it
 * copies the fixed setting through.
 */
#include "engine/utils/TimeOfDay.h"

#include "engine/utils/LocalTime.h"

namespace engine {
namespace {

TimeOfDay periodAt(std::int32_t hour, std::int32_t minute) {
    // For example, 18:30 gives (30/60 + 18)/24 = 0.7708, which is below 0.7916667, so the result
    // is Dusk. The bound 0.25 is 06:00 and 0.375 is 09:00.
    const float x = (static_cast<float>(minute) / 60.0f + static_cast<float>(hour)) / 24.0f;
    if (x < 0.25f) return TimeOfDay::Night;
    if (x < 0.375f) return TimeOfDay::Dawn;
    if (x < 0.7083333f) return TimeOfDay::Day;
    if (x < 0.7916667f) return TimeOfDay::Dusk;
    return TimeOfDay::Night;
}

}  // namespace

TimeOfDay timeOfDayFromString(std::string_view time) {
    if (time == "auto") return TimeOfDay::Auto;
    if (time == "day") return TimeOfDay::Day;
    if (time == "dusk") return TimeOfDay::Dusk;
    if (time == "dawn") return TimeOfDay::Dawn;
    if (time == "night") return TimeOfDay::Night;
    return TimeOfDay::Auto;
}

std::int32_t getCurrentHour() { return localTimeSource().now().hour; }

std::int32_t getCurrentMinute() { return localTimeSource().now().minute; }

void DynamicTimeOfDay::setTimeOfDay(TimeOfDay timeOfDay) {
    timeOfDay_ = timeOfDay;
    updateTimeOfDay();
}

bool DynamicTimeOfDay::updateTimeOfDay() {
    if (timeOfDay_ != TimeOfDay::Auto) {
        dynamicTimeOfDay_ = timeOfDay_;
        // A fixed setting never reports a change, even when it differs from the period that was
        // there before.
        return false;
    }
    // Hour and minute come from two separate readings, so a reading taken across a boundary can
    // pair one instant's hour with the next instant's minute.
    const std::int32_t hour = getCurrentHour();
    const std::int32_t minute = getCurrentMinute();
    const TimeOfDay period = periodAt(hour, minute);
    const bool changed = dynamicTimeOfDay_ != period;
    dynamicTimeOfDay_ = period;
    return changed;
}

}  // namespace engine
