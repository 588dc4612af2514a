// Runs a block once on the main queue after a duration counted from the call. The duration is
// taken in whole nanoseconds; one too large to count in nanoseconds waits 9223372036.854776 s.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>

namespace app {

inline constexpr double DELAY_LONGEST_SECONDS = 9223372036.854776;

// The wait in seconds that delay uses for `duration`.
template <class Rep, class Period>
double delaySeconds(std::chrono::duration<Rep, Period> duration) {
    const std::chrono::duration<long double> asSeconds = duration;
    if (asSeconds.count() >= static_cast<long double>(std::numeric_limits<std::int64_t>::max()) / 1e9L) {
        return DELAY_LONGEST_SECONDS;
    }
    if (asSeconds.count() <= static_cast<long double>(std::numeric_limits<std::int64_t>::min()) / 1e9L) return 0.0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(duration);
    return static_cast<double>(ns.count()) / 1e9;
}

void delayFor(double seconds, std::function<void()> block);

template <class Rep, class Period>
void delay(std::chrono::duration<Rep, Period> duration, std::function<void()> block) {
    delayFor(delaySeconds(duration), std::move(block));
}

}  // namespace app
