// The virtual clock's ordering, delays that are never early, repeating timers and cross-thread
// queueing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/headless/HeadlessSystem.h"

namespace {

class MainQueueTest : public ::testing::Test {
protected:
    sys::HeadlessMainQueue queue;
    std::vector<std::string> log;
    // Returns a block that logs its text with the virtual clock in milliseconds. For example, 0.5
    // s is 500'000'000 ns, which gives "@500".
    auto note(std::string text) {
        return [this, text] { log.push_back(text + "@" + std::to_string(queue.nowNanoseconds() / 1'000'000)); };
    }
};

TEST_F(MainQueueTest, NothingRunsInsideTheCallAndDrainRunsInQueueOrder) {
    queue.async(note("a"));
    queue.async([this] {
        log.push_back("b");
        queue.async(note("c"));  // queued while draining: still runs in this drain
    });
    EXPECT_TRUE(log.empty());
    // drain returns the number of blocks it ran, and that count includes c, which was queued
    // during the drain.
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b", "c@0"}));
    EXPECT_EQ(queue.pending(), 0u);
}

TEST_F(MainQueueTest, AdvanceRunsDelayedBlocksInDueOrderWithTheClockAtEachDueTime) {
    queue.asyncAfter(2.0, note("late"));
    queue.asyncAfter(0.5, note("early"));
    queue.asyncAfter(0.5, note("early-second"));  // same due time: queueing order
    queue.asyncAfter(1.0, [this] {
        log.push_back("mid@" + std::to_string(queue.nowNanoseconds() / 1'000'000));
        queue.asyncAfter(0.25, note("nested"));  // counted from 1.0, not from the advance's start
    });
    // Advancing runs each due block with the clock set to that block's due time, not to the end of
    // the advance, and afterwards leaves the clock at 3.0.
    queue.advance(3.0);
    EXPECT_EQ(log, (std::vector<std::string>{"early@500", "early-second@500", "mid@1000", "nested@1250", "late@2000"}));
    EXPECT_DOUBLE_EQ(queue.now(), 3.0);
}

TEST_F(MainQueueTest, ADelayIsNeverEarly) {
    const double delays[] = {5.0, 0.1, 1e-9, 0.3333333333, 0.0};
    for (double d : delays) {
        sys::HeadlessMainQueue q;
        bool ran = false;
        q.asyncAfter(d, [&] { ran = true; });
        if (d > 0) {
            // This advances to just short of d. For d = 1e-9 the amount comes out slightly below
            // zero, and the block still must not have run.
            q.advance(d * (1 - 1e-9) - 1e-9);
            EXPECT_FALSE(ran) << d;
        }
        // The total advanced is now at least d, so the block has to have run. A zero delay skips
        // the early check and runs on a zero advance.
        q.advance(d);
        EXPECT_TRUE(ran) << d;
    }
}

TEST_F(MainQueueTest, NegativeAndNanDelaysRunAtTheNextDrain) {
    queue.asyncAfter(-3.0, note("negative"));
    queue.asyncAfter(std::nan(""), note("nan"));
    queue.drain();
    // Both blocks run in queueing order with the clock still at 0, as though they had no delay.
    EXPECT_EQ(log, (std::vector<std::string>{"negative@0", "nan@0"}));
}

TEST_F(MainQueueTest, RepeatingTimerTicksEveryIntervalUntilInvalidated) {
    int ticks = 0;
    std::shared_ptr<sys::Timer> timer = queue.scheduledTimer(120.0, true, [&](sys::Timer&) { ++ticks; });
    queue.advance(119.9);
    EXPECT_EQ(ticks, 0);
    // The first tick comes at exactly 120 s, which is 119.9 plus 0.1.
    queue.advance(0.1);
    EXPECT_EQ(ticks, 1);
    queue.advance(600.0);
    // The clock is now at 720 s, and 720 / 120 gives 6 ticks in all.
    EXPECT_EQ(ticks, 6);
    timer->invalidate();
    queue.advance(600.0);
    EXPECT_EQ(ticks, 6);
    EXPECT_FALSE(timer->isValid());
    // An invalidated repeating timer leaves nothing queued.
    EXPECT_EQ(queue.pending(), 0u);
}

TEST_F(MainQueueTest, TimerKeepsRunningWithoutItsHandleAndCanStopItself) {
    int kept = 0;
    int selfStopping = 0;
    // The returned handle is discarded, yet the timer keeps ticking, so the queue holds its own
    // reference to it.
    queue.scheduledTimer(1.0, true, [&](sys::Timer&) { ++kept; });
    queue.scheduledTimer(1.0, true, [&](sys::Timer& t) {
        // Invalidating from inside its own callback stops all ticks after the third.
        if (++selfStopping == 3) t.invalidate();
    });
    queue.advance(10.0);
    EXPECT_EQ(kept, 10);
    EXPECT_EQ(selfStopping, 3);
}

TEST_F(MainQueueTest, OneShotTimerFiresOnceAndTinyIntervalsAreClamped) {
    int once = 0;
    auto t = queue.scheduledTimer(1.0, false, [&](sys::Timer&) { ++once; });
    queue.advance(5.0);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(t->isValid());

    int tiny = 0;
    auto zero = queue.scheduledTimer(0.0, true, [&](sys::Timer&) { ++tiny; });
    // A zero interval is raised to MIN_TIMER_INTERVAL.
    EXPECT_DOUBLE_EQ(zero->timeInterval(), sys::MIN_TIMER_INTERVAL);
    queue.advance(0.001);  // a zero interval must not spin forever
    // The test expects the clamped interval to fit ten times into 0.001 s.
    EXPECT_EQ(tiny, 10);
    zero->invalidate();
}

TEST_F(MainQueueTest, BlocksQueuedFromAnotherThreadRunOnTheMainThread) {
    EXPECT_TRUE(queue.isMainThread());
    bool offMain = true;
    bool ranOnMain = false;
    std::thread worker([&] {
        offMain = !queue.isMainThread();
        // Blocks queued from the worker join the main queue and run only when the test thread
        // drains it.
        for (int i = 0; i < 100; ++i) queue.async([] {});
        queue.async([&] { ranOnMain = queue.isMainThread(); });
    });
    worker.join();
    EXPECT_TRUE(offMain);
    // The 100 empty blocks plus the checking block give 101.
    EXPECT_EQ(queue.drain(), 101u);
    EXPECT_TRUE(ranOnMain);
}

TEST_F(MainQueueTest, ABlockThatRequeuesItselfForeverStopsTheDrainWithAnError) {
    std::function<void()> again = [&] { queue.async(again); };
    queue.async(again);
    // drain gives up with logic_error rather than running the self-requeueing block without end.
    EXPECT_THROW(queue.drain(), std::logic_error);
}

TEST(MainScheduler, InstallingASystemMakesItsQueueTheRxMainScheduler) {
    sys::HeadlessSystem system;
    // Installing the system makes its main queue the rx main scheduler while the scope lives.
    sys::ScopedSystem scope(system);
    rx::PassthroughSubject<int> subject;
    std::vector<int> got;
    rx::Cancellable c = subject.publisher().receiveOnMain().sink([&](int v) { got.push_back(v); });
    subject.send(7);
    EXPECT_TRUE(got.empty());
    // Draining the system's queue runs the deferred delivery.
    system.drain();
    EXPECT_EQ(got, std::vector<int>{7});
    EXPECT_EQ(&sys::current(), &system);
}

}  // namespace
