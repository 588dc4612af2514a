// logind's names on the system bus, and the lines said when it cannot be followed; shared by the
// services that follow it.
#pragma once

#include <QString>

#include "platform/system/live/FollowedService.h"
#include "platform/system/live/LiveParts.h"

namespace sys::live {

inline const QString LOGIN1 = QStringLiteral("org.freedesktop.login1");
inline const QString LOGIN1_PATH = QStringLiteral("/org/freedesktop/login1");
inline const QString LOGIN1_MANAGER = QStringLiteral("org.freedesktop.login1.Manager");
inline const QString LOGIN1_SESSION = QStringLiteral("org.freedesktop.login1.Session");

inline FollowedService::Lines logindLines() {
    return {"no system bus: session lock and wake from sleep are watched from when it appears",
            "logind is not on the system bus: session lock and wake from sleep are watched from when it appears"};
}

}  // namespace sys::live
