/*
 * Reports the current hour and minute, from the system clock by default or from a source installed
 * with setLocalTimeSource; installing a null pointer returns lookups to the system source.
 */
#include "engine/utils/LocalTime.h"

#include <time.h>

#include <chrono>
#include <utility>

#include "engine/common/Errors.h"

namespace engine {
namespace {

// Function-local, so it is initialised on first use.
std::shared_ptr<const LocalTimeSource>& installedSource() {
    static std::shared_ptr<const LocalTimeSource> source;
    return source;
}

}  // namespace

LocalTime SystemLocalTime::now() const {
    const std::time_t instant = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // localtime_r alone may keep a zone read earlier; tzset re-reads TZ and the zone file.
    tzset();
    struct tm local {};
    if (localtime_r(&instant, &local) == nullptr) throw EngineError("local time is not available");
    return LocalTime{local.tm_hour, local.tm_min};
}

const LocalTimeSource& localTimeSource() {
    static const SystemLocalTime system;
    const auto& installed = installedSource();
    // The returned reference stays valid only while the installed source is not replaced.
    return installed ? *installed : system;
}

void setLocalTimeSource(std::shared_ptr<const LocalTimeSource> source) { installedSource() = std::move(source); }

}  // namespace engine
