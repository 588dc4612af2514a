/*
 * Simulates the main queue on a virtual nanosecond clock. Every block and timer tick is an item in
 * a multimap keyed by due time and sequence number, so the earliest runs first and ties run in
 * queueing order. Nothing runs until drain or advance, which pop items one at a time through
 * runNext and move the clock to each one's due time. The mutex guards only the map, and blocks run
 * with it released, so they may queue more work.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/system/headless/HeadlessSystem.h"

namespace sys {

namespace {

// Delays round up to the next nanosecond so that nothing is ever early; absurd ones saturate.
std::int64_t toNanoseconds(double seconds) {
    // The negated test also catches NaN, so negative and NaN delays both become zero.
    if (!(seconds > 0)) return 0;
    // Rounding up means 1.5e-9 s gives 2 ns.
    const double ns = std::ceil(seconds * 1e9);
    // The cap is a quarter of the int64 maximum, so adding a capped delay to the current time
    // stays below overflow.
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 4);
    return ns >= limit ? static_cast<std::int64_t>(limit) : static_cast<std::int64_t>(ns);
}

// A block that keeps queueing itself would otherwise hang the test that drains it.
constexpr std::size_t RUN_LIMIT = 1'000'000;

}  // namespace

struct HeadlessMainQueue::TimerState final : Timer {
    TimerState(std::int64_t i, double s, bool r, std::function<void(Timer&)> b)
        : intervalNs(i), seconds(s), repeats(r), block(std::move(b)) {}
    void invalidate() override { valid.store(false); }
    bool isValid() const override { return valid.load(); }
    double timeInterval() const override { return seconds; }

    std::int64_t intervalNs;
    double seconds;
    bool repeats;
    std::function<void(Timer&)> block;
    std::atomic<bool> valid{true};
};

HeadlessMainQueue::HeadlessMainQueue() : mainThread_(std::this_thread::get_id()) {}

HeadlessMainQueue::~HeadlessMainQueue() {
    // Blocks may own objects whose destructors queue more work: let them go outside the lock.
    std::multimap<std::pair<std::int64_t, std::uint64_t>, Item> items;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The swapped-out items are destroyed at the end of the block with mutex_ already
        // released, so a destructor that calls enqueue does not deadlock.
        items.swap(items_);
    }
}

void HeadlessMainQueue::enqueue(std::int64_t due, std::function<void()> block, std::shared_ptr<TimerState> timer) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The sequence gives items with equal due times a strict queueing order in the key.
    const std::uint64_t sequence = nextSequence_++;
    items_.emplace(std::make_pair(due, sequence), Item{due, sequence, std::move(block), std::move(timer)});
}

// Due at the current virtual time, so the next drain runs it.
void HeadlessMainQueue::async(std::function<void()> block) { enqueue(nowNs_.load(), std::move(block), nullptr); }

void HeadlessMainQueue::asyncAfter(double seconds, std::function<void()> block) {
    enqueue(nowNs_.load() + toNanoseconds(seconds), std::move(block), nullptr);
}

std::shared_ptr<Timer> HeadlessMainQueue::scheduledTimer(double interval, bool repeats,
                                                         std::function<void(Timer&)> block) {
    // NaN and anything under 0.1 ms become 0.1 ms, and the clamped value is what timeInterval
    // reports.
    const double seconds = std::isnan(interval) || interval < MIN_TIMER_INTERVAL ? MIN_TIMER_INTERVAL : interval;
    auto timer = std::make_shared<TimerState>(toNanoseconds(seconds), seconds, repeats, std::move(block));
    // The timer's item carries no block; runNext calls the timer's own block.
    enqueue(nowNs_.load() + timer->intervalNs, nullptr, timer);
    return timer;
}

bool HeadlessMainQueue::runNext(std::int64_t limit) {
    Item item;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Invalidated timers are dropped without running.
        while (!items_.empty() && items_.begin()->second.timer && !items_.begin()->second.timer->isValid()) {
            items_.erase(items_.begin());
        }
        // An item due after limit stays queued, and so does everything after it.
        if (items_.empty() || items_.begin()->first.first > limit) return false;
        item = std::move(items_.begin()->second);
        items_.erase(items_.begin());
    }
    // The clock only moves forward, to the due time of the item about to run.
    if (item.due > nowNs_.load()) nowNs_.store(item.due);
    if (item.timer) {
        std::shared_ptr<TimerState> timer = item.timer;
        // A repeating timer is rescheduled from its due time before its block runs, so a block
        // that invalidates it still stops it.
        if (timer->repeats) enqueue(item.due + timer->intervalNs, nullptr, timer);
        // A one-shot timer reads as invalid during and after its only tick.
        if (!timer->repeats) timer->valid.store(false);
        timer->block(*timer);
    } else {
        item.block();
    }
    return true;
}

std::size_t HeadlessMainQueue::drain() {
    if (!isMainThread()) throw std::logic_error("HeadlessMainQueue::drain called off the main thread");
    std::size_t ran = 0;
    // Work queued with async during the drain is due at the unchanged now, so the same drain runs
    // it.
    while (runNext(nowNs_.load())) {
        // Each call counts from zero, so throwing needs a million items run in one call.
        if (++ran >= RUN_LIMIT) throw std::logic_error("HeadlessMainQueue::drain: a block keeps queueing work without end");
    }
    return ran;
}

std::size_t HeadlessMainQueue::advance(double seconds) {
    if (!isMainThread()) throw std::logic_error("HeadlessMainQueue::advance called off the main thread");
    // With the clock at 2 s, advance(0.5) runs everything due up to and including 2.5 s, each at
    // its own due time. It then leaves the clock at 2.5 s even when nothing ran.
    const std::int64_t target = nowNs_.load() + toNanoseconds(seconds);
    std::size_t ran = 0;
    while (runNext(target)) {
        if (++ran >= RUN_LIMIT) throw std::logic_error("HeadlessMainQueue::advance: a block keeps queueing work without end");
    }
    nowNs_.store(target);
    return ran;
}

std::size_t HeadlessMainQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t count = 0;
    // Invalidated timers still in the map are not counted.
    for (const auto& entry : items_) count += !entry.second.timer || entry.second.timer->isValid();
    return count;
}

std::optional<double> HeadlessMainQueue::nextDueTime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : items_) {
        // Items are in due order, so the first live one holds the earliest time and dead timers
        // ahead of it are skipped.
        if (!entry.second.timer || entry.second.timer->isValid()) return static_cast<double>(entry.first.first) / 1e9;
    }
    return std::nullopt;
}

}  // namespace sys
