// Process information: the system's Low Power Mode. Its change is posted as
// notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE on the default centre, possibly from
// another thread.
#pragma once

namespace sys {

class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    // Safe from any thread.
    virtual bool isLowPowerModeEnabled() const = 0;
};

}  // namespace sys
