// Lock and unlock, posted on the distributed centre, from two sources: the screen saver's
// ActiveChanged on the session bus and logind's LockedHint of this process's session.
// - Both may report one lock: the later report wins, and only a change is posted.
// - A source that vanishes (the screen saver that said locked, logind, either bus) cannot unlock:
//   it reads as unlocked, so the screen stays locked only while the other one says so.
// - The screen saver is any sender on any path of the desktops' screen saver interfaces; the one
//   that said locked is followed by its bus name until it says unlocked.
// - logind's hint found at start is where the application begins (nothing is posted); one found
//   later, or answered after the start, is a change to tell when it differs from what logind was
//   taken to say (unlocked until it answers), so a late answer never undoes the screen saver's
//   lock. The session is asked for without
//   waiting, and its answer taken whenever it comes: a logind slow at the start is still followed.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>

#include "platform/system/System.h"
#include "platform/system/live/FollowedService.h"

namespace sys::live {

class ScreenLockWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // `logind` is started by the caller once every follower of it is made.
    ScreenLockWatcher(NotificationCenter& distributed, BusLink& session, FollowedService& logind);

private slots:
    void onScreenSaverActiveChanged(bool active);
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    enum Source { SCREEN_SAVER, LOGIND, SOURCE_COUNT };
    void attachScreenSaver();
    void attachLogind(bool atStart);
    void detachLogind();
    void report(Source source, bool locked);
    void sourceGone(Source source);
    void postLocked(bool locked);
    NotificationCenter& distributed_;
    BusLink& session_;
    FollowedService& logind_;
    FollowedService locker_;  // the sender of the last ActiveChanged(true)
    bool locked_ = false;
    bool sourceLocked_[SOURCE_COUNT] = {false, false};  // what each source said last
    QString sessionPath_;  // the logind session watched, or empty
    std::uint64_t appearance_ = 0;  // answers to logind's earlier appearance are dropped
};

}  // namespace sys::live
