// Power sources from UPower on the system bus: the providing source from the manager's
// OnBattery and the devices' kinds and states, the capacities from their energy or percentage.
// - A model of the service kept in memory, as UPower's own client library keeps one: everything
//   is asked once when the service appears, then followed by its PropertiesChanged, DeviceAdded
//   and DeviceRemoved; every read is from memory.
// - The limited notification fires when the providing source read from the model changes (UPower
//   coming or going included), never for the charge alone, at most once a turn of the event
//   loop: a flood of changes is one look at the model. What the start learnt is where the
//   application begins, not a change.
// - It is refused only without a system bus at start: UPower may still appear.
// - A charge outside 0-100 % or not finite reads as unknown (the source has no description).
#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/system/System.h"
#include "platform/system/live/FollowedService.h"

namespace sys::live {

class UPowerSources final : public QObject, public PowerSources, protected QDBusContext {
    Q_OBJECT
public:
    explicit UPowerSources(BusLink& system);
    std::optional<std::string> providingPowerSourceType() override;
    std::optional<rx::Cancellable> createLimitedPowerNotification(std::function<void()> callback) override;
    std::optional<PowerSourceList> copyPowerSourcesList() override;

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onDeviceAdded(const QDBusObjectPath& path);
    void onDeviceRemoved(const QDBusObjectPath& path);

private:
    struct Device {
        QString path;
        std::optional<QVariantMap> properties;  // once they are in
    };
    bool available() const { return !upower_.current().isEmpty(); }
    void attach();
    void detach();
    void askManager();
    void askDevice(const QString& path);
    Device* device(const QString& path);
    void changed();
    void lookAgain();
    void notifyAll();

    BusLink& link_;
    FollowedService upower_;
    bool busThere_ = false;  // at start, answering or not yet
    // The model: the manager's OnBattery once it is in, the devices in the service's order.
    std::optional<bool> onBattery_;
    std::vector<Device> devices_;
    std::uint64_t appearance_ = 0;  // answers to an earlier appearance are dropped
    bool lookQueued_ = false;
    std::optional<std::string> told_;  // the providing source as last told
    std::shared_ptr<std::vector<std::pair<std::uint64_t, std::function<void()>>>> callbacks_ =
        std::make_shared<std::vector<std::pair<std::uint64_t, std::function<void()>>>>();
    std::uint64_t nextId_ = 0;
};

}  // namespace sys::live
