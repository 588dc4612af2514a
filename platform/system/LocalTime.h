// Local wall-clock time, broken down as a calendar shows it. The headless clock follows the main
// queue's virtual clock, so advancing the queue advances the time.
#pragma once

#include <cstdint>
#include <string>

namespace sys {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int nanosecond = 0;
    int weekday = 5;  // 1 = Sunday .. 7 = Saturday
    int utcOffsetSeconds = 0;

    bool operator==(const LocalTime&) const = default;
    // "2026-12-16 05:49:29 +0000"
    std::string toString() const;
};

// The calendar form of `epochSeconds` (seconds since 1970-01-01 UTC) at `utcOffsetSeconds`.
LocalTime localTimeFrom(std::int64_t epochSeconds, int nanosecond, int utcOffsetSeconds);

class LocalClock {
public:
    virtual ~LocalClock() = default;
    virtual LocalTime now() const = 0;
};

}  // namespace sys
