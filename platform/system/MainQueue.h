// The main queue and run loop: blocks queued for the main thread, delayed blocks and timers.
// It is the rx layer's main Scheduler, so receiveOnMain lands here. Timers are kept by the queue
// (as a run loop keeps its timers): dropping the handle does not stop one, invalidate() does.
#pragma once

#include <functional>
#include <memory>

#include "platform/rx/Scheduler.h"

namespace sys {

class Timer {
public:
    virtual ~Timer() = default;
    // Idempotent; a block already running finishes.
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double timeInterval() const = 0;
};

class MainQueue : public rx::Scheduler {
public:
    // May be called from any thread; the block runs later on the main thread, never inside the call.
    virtual void async(std::function<void()> block) = 0;
    // Runs the block on the main thread once `seconds` have passed, never earlier; a negative or
    // NaN delay counts as zero.
    virtual void asyncAfter(double seconds, std::function<void()> block) = 0;
    // A timer on the main run loop: the first tick `interval` seconds from now, then every
    // `interval` seconds while `repeats`. Intervals below 0.1 ms are taken as 0.1 ms.
    virtual std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, std::function<void(Timer&)> block) = 0;
    virtual bool isMainThread() const = 0;

    void schedule(std::function<void()> block) override { async(std::move(block)); }
};

// The smallest timer interval, as the run loop of the original platform clamps it.
inline constexpr double MIN_TIMER_INTERVAL = 0.0001;

}  // namespace sys
