// When the live view's next frame is due, as a pure function of the clock, so that its rule is
// checked without a window or a timer.
// - Due times stay on the grid of the period from the first tick: a frame that keeps up is
//   followed one period after its due time, so intervals stay even.
// - A late frame is followed at once, by the latest tick of the grid that is already due; the
//   ticks missed before it are skipped, never drawn in a burst. Asking for more frames then never
//   gives fewer: a frame costing c delivers min(rate, 1 / c).
#pragma once

#include <cstdint>

namespace mtk::live {

// The due time of the frame after the one due at `lastDue`, at `now`; all in nanoseconds of one
// clock, `period` > 0. At or before `now` means at once.
constexpr std::int64_t nextFrameDue(std::int64_t lastDue, std::int64_t now, std::int64_t period) {
    const std::int64_t due = lastDue + period;
    if (due > now) return due;
    return due + (now - due) / period * period;
}

}  // namespace mtk::live
