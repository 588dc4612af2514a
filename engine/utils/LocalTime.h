// Where the engine reads the computer's local wall-clock time. The system source asks the C
// library afresh at every reading (tzset, then localtime_r), so a change of the computer's time
// zone is seen by the next reading; tests install a source of their own to set any local time.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

// The local hour (0-23) and minute (0-59) of one instant.
struct LocalTime {
    std::int32_t hour;
    std::int32_t minute;
};

class LocalTimeSource {
public:
    virtual ~LocalTimeSource() = default;
    // The local time of the current instant; each call is a separate reading.
    virtual LocalTime now() const = 0;
};

// The real-time clock in the computer's current time zone.
class SystemLocalTime final : public LocalTimeSource {
public:
    LocalTime now() const override;
};

// The source in use: the one installed by setLocalTimeSource, else the system's.
const LocalTimeSource& localTimeSource();

// Installs `source` for every later reading; nullptr restores the system source.
void setLocalTimeSource(std::shared_ptr<const LocalTimeSource> source);

}  // namespace engine
