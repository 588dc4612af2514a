// Wake from sleep, posted on the workspace centre: logind's PrepareForSleep(false) on the system
// bus. Going to sleep is not posted.
#pragma once

#include <QObject>

#include "platform/system/System.h"
#include "platform/system/live/FollowedService.h"

namespace sys::live {

class WakeWatcher final : public QObject {
    Q_OBJECT
public:
    // `logind` is started by the caller once every follower of it is made.
    WakeWatcher(NotificationCenter& workspace, FollowedService& logind);

private slots:
    void onPrepareForSleep(bool start);

private:
    void attach(bool on);
    NotificationCenter& workspace_;
    FollowedService& logind_;
};

}  // namespace sys::live
