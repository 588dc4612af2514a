// Low Power Mode from power-profiles-daemon's ActiveProfile on the system bus: on while it is
// "power-saver". Without the service it is off.
// - The service's current bus name is preferred to the one it had before; either is followed.
// - A change is posted on the default centre, from the main thread.
// - The profile is asked once when the service appears, then followed by its changes; the read
//   is from memory.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>

#include "platform/system/System.h"
#include "platform/system/live/FollowedService.h"

namespace sys::live {

class PowerProfilesInfo final : public QObject, public ProcessInfo {
    Q_OBJECT
public:
    PowerProfilesInfo(NotificationCenter& center, BusLink& system);
    bool isLowPowerModeEnabled() const override { return enabled_.load(); }

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void attach(const QString& service);
    void detach(const QString& service);
    void store(const QVariant& profile);
    NotificationCenter& center_;
    BusLink& link_;
    FollowedService profiles_;
    std::atomic<bool> enabled_{false};
    std::uint64_t appearance_ = 0;  // an answer to an earlier appearance is dropped
};

}  // namespace sys::live
