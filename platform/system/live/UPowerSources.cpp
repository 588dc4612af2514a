#include "platform/system/live/UPowerSources.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <algorithm>
#include <cmath>

namespace sys::live {

namespace {

const QString UPOWER = QStringLiteral("org.freedesktop.UPower");
const QString UPOWER_PATH = QStringLiteral("/org/freedesktop/UPower");
const QString UPOWER_DEVICE = QStringLiteral("org.freedesktop.UPower.Device");

// UPower device kinds and states.
constexpr uint KIND_BATTERY = 2;
constexpr uint KIND_UPS = 3;
constexpr uint STATE_DISCHARGING = 2;

}  // namespace

UPowerSources::UPowerSources(BusLink& system)
    : link_(system),
      upower_(system, {UPOWER},
              {"no system bus: power source changes are not watched and the battery counts as full",
               "UPower is not on the system bus: the battery counts as full until it appears"},
              this),
      busThere_(!system.isMissing()) {
    // The providing source may have changed with the service.
    connect(&upower_, &FollowedService::appeared, this, [this] {
        attach();
        notifyAll();
    });
    connect(&upower_, &FollowedService::vanished, this, [this] {
        detach();
        notifyAll();
    });
    upower_.start();
}

void UPowerSources::attach() {
    QDBusConnection bus = link_.connection();
    // Any path of the service: the manager's OnBattery and every device's properties.
    bus.connect(UPOWER, QString(), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    bus.connect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceAdded"), this, SLOT(onDeviceListChanged(QDBusObjectPath)));
    bus.connect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceRemoved"), this, SLOT(onDeviceListChanged(QDBusObjectPath)));
}

void UPowerSources::detach() {
    QDBusConnection bus = link_.connection();
    bus.disconnect(UPOWER, QString(), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                   SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    bus.disconnect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceAdded"), this, SLOT(onDeviceListChanged(QDBusObjectPath)));
    bus.disconnect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceRemoved"), this,
                   SLOT(onDeviceListChanged(QDBusObjectPath)));
}

std::vector<QString> UPowerSources::devicePaths() {
    std::vector<QString> paths;
    auto reply = link_.call(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("EnumerateDevices"));
    if (!reply || reply->arguments().isEmpty()) return paths;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(reply->arguments().at(0))) {
        paths.push_back(path.path());
    }
    return paths;
}

std::optional<std::string> UPowerSources::providingPowerSourceType() {
    if (!available()) return std::nullopt;
    std::optional<QVariant> onBattery = link_.property(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("OnBattery"));
    if (!onBattery) return std::nullopt;
    if (!onBattery->toBool()) return AC_POWER;
    // On battery: the internal battery unless only a UPS is discharging.
    bool batteryDischarging = false;
    bool upsDischarging = false;
    for (const QString& path : devicePaths()) {
        QVariantMap device = link_.allProperties(UPOWER, path, UPOWER_DEVICE);
        const uint kind = device.value(QStringLiteral("Type")).toUInt();
        const bool discharging = device.value(QStringLiteral("State")).toUInt() == STATE_DISCHARGING;
        if (kind == KIND_BATTERY && discharging && device.value(QStringLiteral("PowerSupply"), true).toBool()) batteryDischarging = true;
        if (kind == KIND_UPS && discharging) upsDischarging = true;
    }
    return upsDischarging && !batteryDischarging ? UPS_POWER : BATTERY_POWER;
}

std::optional<PowerSourceList> UPowerSources::copyPowerSourcesList() {
    if (!available()) return std::nullopt;
    if (!link_.property(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("OnBattery"))) return std::nullopt;
    PowerSourceList list;
    for (const QString& path : devicePaths()) {
        QVariantMap device = link_.allProperties(UPOWER, path, UPOWER_DEVICE);
        const uint kind = device.value(QStringLiteral("Type")).toUInt();
        const bool supply = device.value(QStringLiteral("PowerSupply"), true).toBool();
        if (!((kind == KIND_BATTERY && supply) || kind == KIND_UPS)) continue;
        // Capacities as whole percent, as the original platform reports them.
        const double energy = device.value(QStringLiteral("Energy")).toDouble();
        const double full = device.value(QStringLiteral("EnergyFull")).toDouble();
        const double percent = full > 0 ? 100.0 * energy / full : device.value(QStringLiteral("Percentage")).toDouble();
        if (!std::isfinite(percent)) {
            list.push_back(std::nullopt);
            continue;
        }
        PowerSourceDescription description;
        description[TYPE_KEY] = std::string(kind == KIND_UPS ? "UPS" : "InternalBattery");
        description[CURRENT_CAPACITY_KEY] = static_cast<std::int64_t>(std::llround(std::clamp(percent, 0.0, 100.0)));
        description[MAX_CAPACITY_KEY] = std::int64_t{100};
        description[POWER_SOURCE_STATE_KEY] =
            device.value(QStringLiteral("State")).toUInt() == STATE_DISCHARGING ? BATTERY_POWER : AC_POWER;
        list.push_back(std::move(description));
    }
    return list;
}

std::optional<rx::Cancellable> UPowerSources::createLimitedPowerNotification(std::function<void()> callback) {
    if (!busThere_) return std::nullopt;
    const std::uint64_t id = nextId_++;
    callbacks_->emplace_back(id, std::move(callback));
    std::weak_ptr<std::vector<std::pair<std::uint64_t, std::function<void()>>>> weak = callbacks_;
    return rx::Cancellable([weak, id] {
        if (auto callbacks = weak.lock()) std::erase_if(*callbacks, [id](const auto& entry) { return entry.first == id; });
    });
}

void UPowerSources::notifyAll() {
    std::vector<std::uint64_t> ids;
    for (const auto& entry : *callbacks_) ids.push_back(entry.first);
    for (std::uint64_t id : ids) {
        for (const auto& entry : *callbacks_) {
            if (entry.first != id) continue;
            std::function<void()> callback = entry.second;
            callback();
            break;
        }
    }
}

void UPowerSources::onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated) {
    // A limited notification: the providing source may have changed, not merely the charge.
    static const QStringList relevant = {QStringLiteral("OnBattery"), QStringLiteral("Online"), QStringLiteral("State"),
                                         QStringLiteral("Type")};
    if (interface != UPOWER && interface != UPOWER_DEVICE) return;
    for (const QString& name : relevant) {
        if (changed.contains(name) || invalidated.contains(name)) {
            notifyAll();
            return;
        }
    }
}

void UPowerSources::onDeviceListChanged(const QDBusObjectPath&) { notifyAll(); }

}  // namespace sys::live
