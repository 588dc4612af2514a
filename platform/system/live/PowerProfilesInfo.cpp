/*
 * Keeps whether power-profiles-daemon's ActiveProfile is "power-saver" and posts a notification
 * each time that flips. A FollowedService watches both bus names in PROFILES_NAMES. When one
 * appears, attach subscribes to PropertiesChanged at that name's path and asks ActiveProfile once;
 * when it vanishes, detach unsubscribes and stores an empty profile, which reads as off.
 * appearance_ counts appearances so that a reply to an earlier one is dropped, and store is the
 * only writer of enabled_.
 */
#include "platform/system/live/PowerProfilesInfo.h"

namespace sys::live {

namespace {

struct ProfilesName {
    QString service, path;
};
// The current name of the service first, then the one it had before.
const ProfilesName PROFILES_NAMES[] = {
    {QStringLiteral("org.freedesktop.UPower.PowerProfiles"), QStringLiteral("/org/freedesktop/UPower/PowerProfiles")},
    {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles")}};

// An empty path for a name that is not in the table.
QString pathOf(const QString& service) {
    for (const ProfilesName& name : PROFILES_NAMES) {
        if (name.service == service) return name.path;
    }
    return {};
}

QStringList serviceNames() {
    QStringList names;
    for (const ProfilesName& name : PROFILES_NAMES) names.push_back(name.service);
    return names;
}

}  // namespace

// The FollowedService is started last, after both connections, so its first appeared signal is not
// missed.
PowerProfilesInfo::PowerProfilesInfo(NotificationCenter& center, BusLink& system)
    : center_(center),
      link_(system),
      profiles_(system, serviceNames(),
                {"no system bus: Low Power Mode reads as off",
                 "power-profiles-daemon is not on the system bus: Low Power Mode reads as off until it appears"},
                this) {
    connect(&profiles_, &FollowedService::appeared, this, [this](const QString& service) { attach(service); });
    connect(&profiles_, &FollowedService::vanished, this, [this](const QString& service) { detach(service); });
    profiles_.start();
}

void PowerProfilesInfo::attach(const QString& service) {
    const QString path = pathOf(service);
    link_.connection().connect(service, path, PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                               SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // The interface asked is the service name itself: each name's interface here is spelled like
    // its bus name.
    link_.askProperty(service, path, service, QStringLiteral("ActiveProfile"), this,
                      [this, appearance = ++appearance_](const std::optional<QVariant>& profile) {
                          if (appearance == appearance_ && profile) store(*profile);
                      });
}

void PowerProfilesInfo::detach(const QString& service) {
    link_.connection().disconnect(service, pathOf(service), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // Bumped so that an ActiveProfile answer still on its way is dropped.
    ++appearance_;
    // Without the service there is no power-saver profile.
    store(QVariant());
}

void PowerProfilesInfo::onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    // Changes on the interface of the name not currently followed are ignored, as are changes that
    // leave ActiveProfile alone.
    if (interface != profiles_.current() || !changed.contains(QStringLiteral("ActiveProfile"))) return;
    store(changed.value(QStringLiteral("ActiveProfile")));
}

void PowerProfilesInfo::store(const QVariant& profile) {
    // Any other profile, a non-string value, or the empty QVariant from detach reads as off.
    const bool enabled = profile.toString() == QStringLiteral("power-saver");
    // exchange returns the old value, so off to off, or on to on, posts nothing.
    if (enabled_.exchange(enabled) != enabled) center_.post(notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE);
}

}  // namespace sys::live
