/*
 * Connects to logind's PrepareForSleep on the system bus each time logind appears and disconnects
 * when it vanishes. Only the end of a sleep (the signal's argument false) is posted, as
 * WORKSPACE_DID_WAKE on the workspace centre.
 */
#include "platform/system/live/WakeWatcher.h"

#include "platform/system/live/Logind.h"

namespace sys::live {

WakeWatcher::WakeWatcher(NotificationCenter& workspace, FollowedService& logind) : workspace_(workspace), logind_(logind) {
    connect(&logind_, &FollowedService::appeared, this, [this] { attach(true); });
    connect(&logind_, &FollowedService::vanished, this, [this] { attach(false); });
}

// Attached once per appearance, so that one signal is one event.
void WakeWatcher::attach(bool on) {
    QDBusConnection bus = logind_.link().connection();
    if (on) {
        bus.connect(LOGIN1, LOGIN1_PATH, LOGIN1_MANAGER, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    } else {
        bus.disconnect(LOGIN1, LOGIN1_PATH, LOGIN1_MANAGER, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    }
}

void WakeWatcher::onPrepareForSleep(bool start) {
    // true marks the start of a sleep and is dropped.
    if (!start) workspace_.post(notifications::WORKSPACE_DID_WAKE);
}

}  // namespace sys::live
