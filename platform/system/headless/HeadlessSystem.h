// The in-memory system for tests: a virtual clock drives the main queue (nothing runs until the
// test calls drain() or advance()), and the power sources, Low Power Mode, local time and login
// item are scripted. The thread that constructs it is the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/System.h"

namespace sys {

class HeadlessMainQueue final : public MainQueue {
public:
    HeadlessMainQueue();
    ~HeadlessMainQueue() override;

    void async(std::function<void()> block) override;
    void asyncAfter(double seconds, std::function<void()> block) override;
    std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, std::function<void(Timer&)> block) override;
    bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }

    // Seconds on the virtual clock since the queue was made.
    double now() const { return static_cast<double>(nowNs_.load()) / 1e9; }
    std::int64_t nowNanoseconds() const { return nowNs_.load(); }
    // Moves the clock forward by `seconds`, running every block and timer tick that falls due on
    // the way in time order (ties in queueing order), with the clock at each one's due time.
    // Returns how many ran.
    std::size_t advance(double seconds);
    // Runs what is due now, also blocks queued meanwhile; the clock stays. Returns how many ran.
    std::size_t drain();
    // Blocks and live timers waiting, due or not.
    std::size_t pending() const;
    // The due time of the next waiting block in seconds, if any.
    std::optional<double> nextDueTime() const;

private:
    struct TimerState;
    struct Item {
        std::int64_t due;
        std::uint64_t sequence;
        std::function<void()> block;
        std::shared_ptr<TimerState> timer;
    };
    void enqueue(std::int64_t due, std::function<void()> block, std::shared_ptr<TimerState> timer);
    bool runNext(std::int64_t limit);

    std::thread::id mainThread_;
    std::atomic<std::int64_t> nowNs_{0};
    mutable std::mutex mutex_;
    std::multimap<std::pair<std::int64_t, std::uint64_t>, Item> items_;
    std::uint64_t nextSequence_ = 0;
};

class HeadlessPowerSources final : public PowerSources {
public:
    std::optional<std::string> providingPowerSourceType() override;
    std::optional<rx::Cancellable> createLimitedPowerNotification(std::function<void()> callback) override;
    std::optional<PowerSourceList> copyPowerSourcesList() override;

    void setProvidingType(std::optional<std::string> type);
    // Sets the type, then notifies (on the calling thread, standing in for the main run loop).
    void switchTo(const std::string& type);
    // Runs every registered callback once, whether or not anything changed.
    void postChange();
    void setRefusesNotification(bool refuses);
    void setSources(std::optional<PowerSourceList> sources);
    // One internal battery reporting `current` of `max`.
    static PowerSourceDescription battery(std::int64_t current, std::int64_t max);
    std::size_t registrationCount() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> type_ = AC_POWER;
    bool refuses_ = false;
    std::optional<PowerSourceList> sources_ = PowerSourceList{};
    std::shared_ptr<std::map<std::uint64_t, std::function<void()>>> callbacks_ =
        std::make_shared<std::map<std::uint64_t, std::function<void()>>>();
    std::uint64_t nextId_ = 0;
};

class HeadlessProcessInfo final : public ProcessInfo {
public:
    explicit HeadlessProcessInfo(NotificationCenter& center) : center_(center) {}
    bool isLowPowerModeEnabled() const override { return enabled_.load(); }
    // Stores the state, then posts the power-state notification on the calling thread (any thread).
    void setLowPowerModeEnabled(bool enabled);

private:
    NotificationCenter& center_;
    std::atomic<bool> enabled_{false};
};

// Local time = a start instant + the main queue's virtual clock.
class HeadlessClock final : public LocalClock {
public:
    explicit HeadlessClock(const HeadlessMainQueue& queue) : queue_(queue) {}
    LocalTime now() const override;
    // The local time the clock shows at the queue's current virtual time.
    void set(int year, int month, int day, int hour, int minute, int second, int utcOffsetSeconds = 0);
    void setEpochSeconds(std::int64_t epochSeconds, int utcOffsetSeconds = 0);

private:
    const HeadlessMainQueue& queue_;
    mutable std::mutex mutex_;
    std::int64_t startEpochNs_ = 0;  // epoch at virtual time 0
    int offset_ = 0;
};

class HeadlessLoginItem final : public LoginItem {
public:
    LoginItemStatus status() const override { return status_; }
    void registerItem() override;
    void unregisterItem() override;
    void setStatus(LoginItemStatus status) { status_ = status; }
    // The next register or unregister throws LoginItemError(message) and changes nothing.
    void failNext(std::string message) { failure_ = std::move(message); }
    // "register" / "unregister", in call order, failed ones too.
    const std::vector<std::string>& calls() const { return calls_; }

private:
    void takeFailure();
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    std::optional<std::string> failure_;
    std::vector<std::string> calls_;
};

class HeadlessSystem final : public System {
public:
    HeadlessSystem();

    HeadlessMainQueue& mainQueue() override { return queue_; }
    HeadlessProcessInfo& processInfo() override { return processInfo_; }
    HeadlessPowerSources& powerSources() override { return powerSources_; }
    HeadlessClock& localClock() override { return clock_; }
    HeadlessLoginItem& loginItem() override { return loginItem_; }
    CapturedOutput& standardOutput() override { return output_; }

    // Scripting shorthands.
    void advance(double seconds) { queue_.advance(seconds); }
    void drain() { queue_.drain(); }
    void lockScreen() { distributedCenter().post(notifications::SCREEN_IS_LOCKED); }
    void unlockScreen() { distributedCenter().post(notifications::SCREEN_IS_UNLOCKED); }
    void wake() { workspaceCenter().post(notifications::WORKSPACE_DID_WAKE); }

private:
    HeadlessMainQueue queue_;
    HeadlessProcessInfo processInfo_;
    HeadlessPowerSources powerSources_;
    HeadlessClock clock_;
    HeadlessLoginItem loginItem_;
    CapturedOutput output_;
};

}  // namespace sys
