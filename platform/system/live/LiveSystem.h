// The live system on Linux: the main queue on the Qt event loop, power sources and charge from
// UPower, Low Power Mode from power-profiles-daemon, lock, unlock and wake from the session bus's
// screen saver and logind, the login item as an XDG autostart entry. A bus or service that is not
// there reads as the refused or "none" case and is said once on standard error. No Qt type here.
#pragma once

#include <memory>
#include <string>

#include "platform/system/System.h"

namespace sys::live {

struct LiveOptions {
    // The autostart entry's file name (without ".desktop"); also the bundle identifier.
    std::string applicationId = "veltora";
    // The autostart entry's Name.
    std::string applicationName = "Veltora";
    // The program the autostart entry starts; empty means this process's executable.
    std::string executablePath;
    // The autostart entry's Icon (a theme icon name) and Comment; empty ones are left out.
    std::string iconName;
    std::string comment;
};

// Needs a QCoreApplication (or QApplication) made on this thread, which becomes the main thread.
// Throws std::logic_error when there is none.
std::unique_ptr<System> createSystem(const LiveOptions& options = {});

}  // namespace sys::live
