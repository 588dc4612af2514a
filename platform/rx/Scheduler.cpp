// Schedulers: see Scheduler.h.
#include "platform/rx/Scheduler.h"

#include <atomic>
#include <stdexcept>

namespace rx {

namespace {
// Atomic, so a registration and a lookup on different threads do not race; the pointer is never
// owned or deleted here.
std::atomic<Scheduler*> g_main{nullptr};
}

void setMainScheduler(Scheduler* scheduler) { g_main.store(scheduler); }

Scheduler& mainScheduler() {
    Scheduler* s = g_main.load();
    // Throws instead of returning null, so a missing registration fails where a subscription is
    // made.
    if (!s) throw std::logic_error("rx: receiveOnMain needs a main scheduler, and none is registered");
    return *s;
}

void ManualScheduler::schedule(std::function<void()> block) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(block));
}

// The lock is released before each block runs, so a block may schedule more work; that work runs
// in this same call before it returns.
std::size_t ManualScheduler::runAll() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> block;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return ran;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        block();
        ++ran;
    }
}

std::size_t ManualScheduler::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace rx
