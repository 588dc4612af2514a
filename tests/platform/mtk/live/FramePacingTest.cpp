// The live view's pacing rule on a simulated clock: where frames keep up they come one period
// apart, a late frame is followed at once without a burst of the missed ticks, and the rate a
// frame of any cost delivers never drops when more frames are asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/mtk/live/FramePacing.h"

namespace {

using mtk::live::nextFrameDue;

constexpr std::int64_t MS = 1000000;

TEST(FramePacing, TheNextDueTimeStaysOnThePeriodsGrid) {
    struct Case {
        std::int64_t lastDue, now, period, due;
        const char* what;
    };
    const Case cases[] = {
        {0, 10 * MS, 50 * MS, 50 * MS, "in time: one period after the last due time"},
        {0, 50 * MS - 1, 50 * MS, 50 * MS, "just in time"},
        {0, 50 * MS, 50 * MS, 50 * MS, "due now: at once, on the grid"},
        {0, 70 * MS, 50 * MS, 50 * MS, "late by less than a period: at once, the missed tick's time"},
        {0, 160 * MS, 50 * MS, 150 * MS, "late by three periods: the two ticks before the last are skipped"},
        {1000 * MS, 1001 * MS, 33 * MS, 1033 * MS, "the grid starts where the timer started"},
    };
    for (const Case& c : cases) EXPECT_EQ(nextFrameDue(c.lastDue, c.now, c.period), c.due) << c.what;
}

// Frames of the given costs in turn, ticks at their due times (at once when due already), over ten
// simulated seconds: the frames drawn and the intervals between their starts.
struct Paced {
    int frames = 0;
    std::vector<std::int64_t> intervals;
};
Paced simulate(int rate, const std::vector<std::int64_t>& costs) {
    const std::int64_t period = 1000 * MS / rate, end = 10000 * MS;
    Paced run;
    std::int64_t due = 0, now = 0, lastStart = -1;
    for (std::size_t i = 0;; ++i) {
        const std::int64_t start = std::max(now, due);
        if (start >= end) break;
        if (lastStart >= 0) run.intervals.push_back(start - lastStart);
        lastStart = start;
        ++run.frames;
        now = start + costs[i % costs.size()];
        due = nextFrameDue(due, now, period);
    }
    return run;
}

TEST(FramePacing, AskingForMoreFramesNeverGivesFewer) {
    // Frame costs from well inside a period to several periods.
    for (const std::int64_t cost : {5 * MS, 30 * MS, 37 * MS, 45 * MS, 49 * MS, 51 * MS, 70 * MS, 81 * MS, 140 * MS}) {
        int previous = 0;
        for (int rate = 1; rate <= 60; ++rate) {
            const int frames = simulate(rate, {cost}).frames;
            EXPECT_GE(frames, previous) << "asked for " << rate << " a second after " << rate - 1 << ", frames costing "
                                        << cost / MS << " ms";
            previous = std::max(previous, frames);
        }
    }
    // Asked for 30 against 20 (the battery's rate against Low Power Mode's), frames that also vary.
    const std::vector<std::vector<std::int64_t>> costs = {
        {20 * MS}, {37 * MS}, {45 * MS}, {60 * MS}, {20 * MS, 60 * MS}, {35 * MS, 35 * MS, 90 * MS}, {30 * MS, 55 * MS},
    };
    for (const auto& cost : costs) {
        EXPECT_GE(simulate(30, cost).frames, simulate(20, cost).frames) << "frames from " << cost.front() / MS << " ms";
    }
}

TEST(FramePacing, AFrameThatKeepsUpIsPacedEvenlyAndALateOneRunsAsFastAsItCan) {
    for (const int rate : {20, 30, 60}) {
        const std::int64_t period = 1000 * MS / rate;
        const Paced kept = simulate(rate, {period / 2});
        ASSERT_FALSE(kept.intervals.empty());
        for (const std::int64_t i : kept.intervals) ASSERT_EQ(i, period) << rate;
        EXPECT_NEAR(kept.frames, 10 * rate, 1) << rate;
        // One and a half periods a frame: each follows the last at once, none waits for the grid.
        const Paced late = simulate(rate, {period * 3 / 2});
        for (const std::int64_t i : late.intervals) ASSERT_EQ(i, period * 3 / 2) << rate;
    }
}

}  // namespace
