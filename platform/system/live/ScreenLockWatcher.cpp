/*
 * Merges two lock sources into one locked state and posts locked or unlocked on each change. The
 * screen saver's ActiveChanged from any sender of four desktop interfaces lands in
 * onScreenSaverActiveChanged; logind's LockedHint is found by asking GetSession when logind
 * appears, then subscribing to that session path's PropertiesChanged. sourceLocked_ keeps each
 * source's last word: report records it and posts, while sourceGone clears one and unlocks only
 * when neither still says locked. appearance_ drops logind replies from an earlier appearance, and
 * locker_ follows the bus name of the screen saver that last said active, so its vanishing counts
 * as an unlock.
 */
#include "platform/system/live/ScreenLockWatcher.h"

#include <QDBusObjectPath>

#include <cstdlib>
#include <optional>

#include "platform/system/live/Logind.h"

namespace sys::live {

ScreenLockWatcher::ScreenLockWatcher(NotificationCenter& distributed, BusLink& session, FollowedService& logind)
    : distributed_(distributed), session_(session), logind_(logind), locker_(session, {}, {}, this) {
    connect(&session_, &BusLink::connected, this, [this] { attachScreenSaver(); });
    // Losing the session bus drops the followed screen saver and counts its lock as gone.
    connect(&session_, &BusLink::lost, this, [this] {
        locker_.follow({});
        sourceGone(SCREEN_SAVER);
    });
    connect(&locker_, &FollowedService::vanished, this, [this] { sourceGone(SCREEN_SAVER); });
    // Attached now when the bus is already up; otherwise the connected signal attaches it later.
    if (session_.isConnected()) {
        attachScreenSaver();
    } else if (session_.isMissing()) {
        sayOnce("no session bus: screen saver lock and unlock are watched from when it appears" + session_.toolkitNote());
    }
    locker_.start();
    // Connected here but not started: the caller starts logind once WakeWatcher is connected too.
    connect(&logind_, &FollowedService::appeared, this, [this](const QString&, bool atStart) { attachLogind(atStart); });
    connect(&logind_, &FollowedService::vanished, this, [this] { detachLogind(); });
}

void ScreenLockWatcher::attachScreenSaver() {
    QDBusConnection bus = session_.connection();
    for (const char* interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.mate.ScreenSaver",
                                  "org.cinnamon.ScreenSaver"}) {
        // Empty service and path match any sender on any path, so whichever desktop's screen saver
        // is running is heard.
        bus.connect(QString(), QString(), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"), this,
                    SLOT(onScreenSaverActiveChanged(bool)));
    }
}

void ScreenLockWatcher::attachLogind(bool atStart) {
    BusLink& system = logind_.link();
    const char* id = std::getenv("XDG_SESSION_ID");
    // Without XDG_SESSION_ID, or with an empty one, logind is asked for "auto", which names the
    // caller's own session.
    const QString sessionId = id && *id ? QString::fromLocal8Bit(id) : QStringLiteral("auto");
    // One number guards both nested answers, the session path and the hint.
    const std::uint64_t appearance = ++appearance_;
    system.ask(LOGIN1, LOGIN1_PATH, LOGIN1_MANAGER, QStringLiteral("GetSession"), {sessionId}, this,
               [this, &system, atStart, appearance](const std::optional<QDBusMessage>& reply) {
                   if (appearance != appearance_) return;
                   if (!reply || reply->arguments().isEmpty()) {
                       sayOnce("this process has no logind session: its lock hint is not watched");
                       return;
                   }
                   // The first argument is the session's object path, kept so detachLogind can
                   // unsubscribe from it.
                   sessionPath_ = qvariant_cast<QDBusObjectPath>(reply->arguments().at(0)).path();
                   system.connection().connect(LOGIN1, sessionPath_, PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                                               SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
                   system.askProperty(LOGIN1, sessionPath_, LOGIN1_SESSION, QStringLiteral("LockedHint"), this,
                                      [this, &system, atStart, appearance](const std::optional<QVariant>& hint) {
                                          if (appearance != appearance_ || !hint) return;
                                          // An answer that comes while the bus is still starting
                                          // sets the initial state directly, and nothing is
                                          // posted.
                                          if (atStart && system.inStart()) {
                                              locked_ = sourceLocked_[LOGIND] = hint->toBool();
                                          } else if (hint->toBool() != sourceLocked_[LOGIND]) {
                                              // Read late, an unlocked hint is what logind was taken to
                                              // say all along: it must not undo the screen saver's lock.
                                              report(LOGIND, hint->toBool());
                                          }
                                      });
               });
}

void ScreenLockWatcher::detachLogind() {
    // Bumped first, so GetSession or LockedHint answers still on their way are dropped.
    ++appearance_;
    if (!sessionPath_.isEmpty()) {
        logind_.link().connection().disconnect(LOGIN1, sessionPath_, PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                                               SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
        sessionPath_.clear();
    }
    sourceGone(LOGIND);
}

void ScreenLockWatcher::report(Source source, bool locked) {
    // Stored even when postLocked posts nothing, so sourceGone later judges by each source's last
    // word.
    sourceLocked_[source] = locked;
    postLocked(locked);
}

void ScreenLockWatcher::sourceGone(Source source) {
    sourceLocked_[source] = false;
    // Screen saver locked and logind unlocked: when the screen saver vanishes both read false and
    // unlocked is posted; if logind still says locked, the screen stays locked.
    if (locked_ && !sourceLocked_[SCREEN_SAVER] && !sourceLocked_[LOGIND]) postLocked(false);
}

void ScreenLockWatcher::postLocked(bool locked) {
    // Only a change is posted, so both sources reporting one lock post once.
    if (locked == locked_) return;
    locked_ = locked;
    distributed_.post(locked ? notifications::SCREEN_IS_LOCKED : notifications::SCREEN_IS_UNLOCKED);
}

void ScreenLockWatcher::onScreenSaverActiveChanged(bool active) {
    // The screen saver that locks is the one whose end unlocks, if it never says so itself.
    if (calledFromDBus()) {
        // One that left before it was followed is found gone when asked about: whether its lock
        // holds must not depend on which came first.
        locker_.follow(active ? QStringList{message().service()} : QStringList{});
    }
    report(SCREEN_SAVER, active);
}

void ScreenLockWatcher::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    // Other interfaces, or changes without LockedHint, are ignored.
    if (interface != LOGIN1_SESSION || !changed.contains(QStringLiteral("LockedHint"))) return;
    report(LOGIND, changed.value(QStringLiteral("LockedHint")).toBool());
}

}  // namespace sys::live
