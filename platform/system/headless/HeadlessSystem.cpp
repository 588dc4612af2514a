#include "platform/system/headless/HeadlessSystem.h"

namespace sys {

std::optional<std::string> HeadlessPowerSources::providingPowerSourceType() {
    std::lock_guard<std::mutex> lock(mutex_);
    return type_;
}

std::optional<rx::Cancellable> HeadlessPowerSources::createLimitedPowerNotification(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A refusal registers nothing and returns no handle.
    if (refuses_) return std::nullopt;
    const std::uint64_t id = nextId_++;
    (*callbacks_)[id] = std::move(callback);
    std::weak_ptr<std::map<std::uint64_t, std::function<void()>>> weak = callbacks_;
    // Only this object holds the map, so a handle cancelled after the object is gone finds the
    // weak reference expired and touches neither the map nor mutex_.
    return rx::Cancellable([this, weak, id] {
        if (auto callbacks = weak.lock()) {
            std::lock_guard<std::mutex> lock(mutex_);
            callbacks->erase(id);
        }
    });
}

std::optional<PowerSourceList> HeadlessPowerSources::copyPowerSourcesList() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sources_;
}

void HeadlessPowerSources::setProvidingType(std::optional<std::string> type) {
    std::lock_guard<std::mutex> lock(mutex_);
    type_ = std::move(type);
}

void HeadlessPowerSources::switchTo(const std::string& type) {
    setProvidingType(type);
    postChange();
}

void HeadlessPowerSources::postChange() {
    std::vector<std::uint64_t> ids;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Ids are copied first so callbacks run without the mutex held, and may register or cancel
        // while running.
        for (const auto& entry : *callbacks_) ids.push_back(entry.first);
    }
    // Each callback is looked up again, so one removed by an earlier callback does not run.
    for (std::uint64_t id : ids) {
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = callbacks_->find(id);
            if (it == callbacks_->end()) continue;
            // The callback is copied out, so it may cancel its own registration while running; ids
            // registered during this pass are not run.
            callback = it->second;
        }
        callback();
    }
}

void HeadlessPowerSources::setRefusesNotification(bool refuses) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuses_ = refuses;
}

void HeadlessPowerSources::setSources(std::optional<PowerSourceList> sources) {
    std::lock_guard<std::mutex> lock(mutex_);
    sources_ = std::move(sources);
}

PowerSourceDescription HeadlessPowerSources::battery(std::int64_t current, std::int64_t max) {
    // The type is the text "InternalBattery" and both capacities are stored as int64 values.
    return {{TYPE_KEY, std::string("InternalBattery")},
            {CURRENT_CAPACITY_KEY, current},
            {MAX_CAPACITY_KEY, max}};
}

std::size_t HeadlessPowerSources::registrationCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return callbacks_->size();
}

void HeadlessProcessInfo::setLowPowerModeEnabled(bool enabled) {
    enabled_.store(enabled);
    // The state is stored before posting, so observers that read it see the new value.
    center_.post(notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE);
}

LocalTime HeadlessClock::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t ns = startEpochNs_ + queue_.nowNanoseconds();
    std::int64_t seconds = ns / 1'000'000'000;
    std::int64_t rest = ns % 1'000'000'000;
    // Division truncates toward zero, so a negative instant is fixed up: -1.5 s gives seconds -1
    // and rest -500000000, corrected to -2 and 500000000.
    if (rest < 0) {
        rest += 1'000'000'000;
        --seconds;
    }
    return localTimeFrom(seconds, static_cast<int>(rest), offset_);
}

void HeadlessClock::setEpochSeconds(std::int64_t epochSeconds, int utcOffsetSeconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Subtracting the current virtual time makes now() read exactly epochSeconds at this moment
    // and run on from there.
    startEpochNs_ = epochSeconds * 1'000'000'000 - queue_.nowNanoseconds();
    offset_ = utcOffsetSeconds;
}

void HeadlessClock::set(int year, int month, int day, int hour, int minute, int second, int utcOffsetSeconds) {
    // Days from civil (H. Hinnant), the inverse of localTimeFrom's calendar step.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked check: 1970-03-01 gives y 1970, era 4, yoe 370, doy 0, doe 135139, and days 59.
    const std::int64_t days = era * 146097 + doe - 719468;
    const std::int64_t local = days * 86400 + hour * 3600 + minute * 60 + second;
    // The local fields minus the offset give the UTC instant, so 12:00 at offset 3600 is 11:00
    // UTC.
    setEpochSeconds(local - utcOffsetSeconds, utcOffsetSeconds);
}

void HeadlessLoginItem::takeFailure() {
    if (failure_) {
        std::string message = std::move(*failure_);
        // The failure is cleared before the throw, so it fires for exactly one call.
        failure_.reset();
        throw LoginItemError(message);
    }
}

void HeadlessLoginItem::registerItem() {
    // The call is recorded before the failure check, so a failed call still appears in calls().
    calls_.push_back("register");
    takeFailure();
    status_ = LoginItemStatus::enabled;
}

void HeadlessLoginItem::unregisterItem() {
    calls_.push_back("unregister");
    takeFailure();
    status_ = LoginItemStatus::notRegistered;
}

// The System base, which owns the centres, is built before these members, and queue_ is declared
// before clock_, so both references point at constructed objects.
HeadlessSystem::HeadlessSystem() : processInfo_(defaultCenter()), clock_(queue_) {}

}  // namespace sys
