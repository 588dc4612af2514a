// Power sources from UPower on the system bus: the providing source from the manager's
// OnBattery and the devices' kinds and states, the capacities from their energy or percentage.
// - The limited notification fires on a change of the providing source, never of the charge
//   alone, and when UPower comes or goes.
// - It is refused only without a system bus at start: UPower may still appear.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/system/System.h"
#include "platform/system/live/FollowedService.h"

namespace sys::live {

class UPowerSources final : public QObject, public PowerSources {
    Q_OBJECT
public:
    explicit UPowerSources(BusLink& system);
    std::optional<std::string> providingPowerSourceType() override;
    std::optional<rx::Cancellable> createLimitedPowerNotification(std::function<void()> callback) override;
    std::optional<PowerSourceList> copyPowerSourcesList() override;

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onDeviceListChanged(const QDBusObjectPath& path);

private:
    bool available() const { return !upower_.current().isEmpty(); }
    void notifyAll();
    std::vector<QString> devicePaths();
    void attach();
    void detach();

    BusLink& link_;
    FollowedService upower_;
    bool busThere_ = false;  // at start, answering or not yet
    std::shared_ptr<std::vector<std::pair<std::uint64_t, std::function<void()>>>> callbacks_ =
        std::make_shared<std::vector<std::pair<std::uint64_t, std::function<void()>>>>();
    std::uint64_t nextId_ = 0;
};

}  // namespace sys::live
