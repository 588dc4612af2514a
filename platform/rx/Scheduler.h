// Where receiveOn delivers. The main queue of the system layer implements Scheduler and registers
// itself with setMainScheduler, so this layer depends on no other; ManualScheduler is the
// in-memory one for tests: blocks wait until runAll().
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace rx {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `block` later, never inside this call.
    virtual void schedule(std::function<void()> block) = 0;
};

// The scheduler that receiveOnMain uses; nullptr unregisters. Not owned.
void setMainScheduler(Scheduler* scheduler);
// Throws std::logic_error naming the missing registration when none is set.
Scheduler& mainScheduler();

class ManualScheduler final : public Scheduler {
public:
    void schedule(std::function<void()> block) override;
    // Runs queued blocks in order, also those queued while running; returns how many ran.
    std::size_t runAll();
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace rx
