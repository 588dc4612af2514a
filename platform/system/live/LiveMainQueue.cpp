/*
 * Runs blocks and timers on the thread that owns the QCoreApplication, through Qt's event loop.
 * async posts a queued call on the application object. asyncAfter fixes an absolute steady-clock
 * deadline on the caller's thread, then posts to the main thread, where runAt re-arms single-shot
 * timers until that deadline has passed. scheduledTimer wraps a QTimer in a LiveTimer, and the
 * shared State keeps each one alive until a queued sweep drops the invalid ones. The queue's
 * destructor invalidates every timer still held, and every entry point needs a QCoreApplication to
 * exist.
 */
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "platform/system/live/LiveParts.h"

namespace sys::live {

namespace {

using Clock = std::chrono::steady_clock;

// Every entry point goes through here, so a missing application surfaces as std::logic_error
// instead of a null receiver.
QObject* app() {
    QObject* instance = QCoreApplication::instance();
    if (!instance) throw std::logic_error("the live main queue needs a QCoreApplication");
    return instance;
}

// A precise single-shot timer may still fire a little early, and Qt counts in int milliseconds:
// re-arm until the deadline has really passed.
void runAt(Clock::time_point deadline, std::function<void()> block) {
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero()) {
        block();
        return;
    }
    // Rounding up keeps a sub-millisecond remainder from arming 0 ms timers that would fire over
    // and over until the deadline; 0.3 ms left waits 1 ms.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    // Longer waits are armed in pieces, and each firing recomputes the remainder: 3,000,000,000 ms
    // left is armed as 1,073,741,823 ms and checked again when it fires.
    const int wait = ms > INT_MAX / 2 ? INT_MAX / 2 : static_cast<int>(ms);
    // The application object as context puts each re-arm on the main thread's loop; the block is
    // moved from lambda to lambda, which is why the lambda is mutable.
    QTimer::singleShot(wait, Qt::PreciseTimer, app(), [deadline, block = std::move(block)]() mutable {
        runAt(deadline, std::move(block));
    });
}

}  // namespace

// A QTimer whose interval is whole milliseconds, rounded up and capped at INT_MAX; timeInterval
// still reports the seconds that were asked for.
class LiveTimer final : public Timer {
public:
    LiveTimer(double seconds, bool repeats, std::function<void(Timer&)> block) : seconds_(seconds), block_(std::move(block)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(!repeats);
        // 0.0015 s becomes 1.5 ms, then 2 ms.
        const double ms = std::ceil(seconds * 1000.0);
        timer_.setInterval(ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Cleared before the block runs, so the block already sees a one-shot timer as spent,
            // and the next sweep drops it.
            if (timer_.isSingleShot()) valid_ = false;
            block_(*this);
        });
        timer_.start();
    }
    void invalidate() override {
        valid_ = false;
        timer_.stop();
    }
    bool isValid() const override { return valid_; }
    double timeInterval() const override { return seconds_; }

private:
    QTimer timer_;
    double seconds_;
    bool valid_ = true;
    std::function<void(Timer&)> block_;
};

struct LiveMainQueue::State {
    std::mutex mutex;
    std::vector<std::shared_ptr<LiveTimer>> timers;  // the run loop keeps its timers
};

// Called only for its check, so a queue made without an application fails at once.
LiveMainQueue::LiveMainQueue() : state_(std::make_shared<State>()) { app(); }

// Stops every timer the queue still holds, so one a caller keeps a pointer to does not go on
// firing after the queue is gone.
LiveMainQueue::~LiveMainQueue() {
    for (auto& timer : state_->timers) timer->invalidate();
}

void LiveMainQueue::async(std::function<void()> block) {
    // Queued even when called on the main thread: the block runs on a later loop turn, never
    // inside this call.
    QMetaObject::invokeMethod(app(), std::move(block), Qt::QueuedConnection);
}

void LiveMainQueue::asyncAfter(double seconds, std::function<void()> block) {
    // NaN and negative delays run as soon as possible; the delay is capped at 9.3e9 seconds.
    const double s = std::isnan(seconds) || seconds < 0 ? 0.0 : std::min(seconds, 9.3e9);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(s));
    // Timers belong to the main thread: arm there, with the deadline counted from this call.
    async([deadline, block = std::move(block)]() mutable { runAt(deadline, std::move(block)); });
}

std::shared_ptr<Timer> LiveMainQueue::scheduledTimer(double interval, bool repeats, std::function<void(Timer&)> block) {
    if (!isMainThread()) throw std::logic_error("scheduledTimer must be called on the main thread");
    // NaN and intervals below MIN_TIMER_INTERVAL take the minimum.
    const double seconds = std::isnan(interval) || interval < MIN_TIMER_INTERVAL ? MIN_TIMER_INTERVAL : interval;
    auto timer = std::make_shared<LiveTimer>(seconds, repeats, std::move(block));
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->timers.push_back(timer);
    }
    // Stopped timers go later, never while one of them may be running its block.
    std::weak_ptr<State> weak = state_;
    // The sweep runs once per scheduledTimer call, so spent timers are only dropped when another
    // one is scheduled; through the weak pointer, a sweep that runs after the queue is destroyed
    // does nothing.
    async([weak] {
        if (auto state = weak.lock()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            std::erase_if(state->timers, [](const std::shared_ptr<LiveTimer>& t) { return !t->isValid(); });
        }
    });
    return timer;
}

bool LiveMainQueue::isMainThread() const {
    QObject* instance = QCoreApplication::instance();
    // False when there is no application at all.
    return instance && QThread::currentThread() == instance->thread();
}

}  // namespace sys::live
