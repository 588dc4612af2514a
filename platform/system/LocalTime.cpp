/*
 * Turns epoch seconds plus a UTC offset into calendar fields and formats them as text.
 */
#include "platform/system/LocalTime.h"

#include <cstdio>
#include <cstdlib>

namespace sys {

namespace {

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's civil_from_days).
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds toward negative infinity, unlike `/`. For example, floorDiv(-1, 86400) is -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

LocalTime localTimeFrom(std::int64_t epochSeconds, int nanosecond, int utcOffsetSeconds) {
    const std::int64_t local = epochSeconds + utcOffsetSeconds;
    // Floor division keeps times before 1970 correct. For example, local = -1 gives days = -1 and
    // secs = 86399, which is 23:59:59 on the previous day.
    const std::int64_t days = floorDiv(local, 86400);
    const std::int64_t secs = local - days * 86400;
    LocalTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    t.nanosecond = nanosecond;
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    t.weekday = static_cast<int>((days % 7 + 7 + 4) % 7) + 1;
    t.utcOffsetSeconds = utcOffsetSeconds;
    return t;
}

std::string LocalTime::toString() const {
    // The offset is formatted in whole minutes from its absolute value, with the sign chosen
    // separately. For example, -5400 seconds prints as "-0130".
    const int offset = std::abs(utcOffsetSeconds) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d%02d", year, month, day, hour, minute, second,
                  utcOffsetSeconds < 0 ? '-' : '+', offset / 60, offset % 60);
    return text;
}

}  // namespace sys
