/*
 * Mirrors UPower's OnBattery flag and its device list on the system bus to answer the power source
 * type and list, and calls registered callbacks when the type changes. attach subscribes to
 * PropertiesChanged on every path of the service and to DeviceAdded and DeviceRemoved, asks the
 * manager's properties and enumerates the devices. Each device's properties are asked once, then
 * patched by signals. Every update goes through changed, which queues one lookAgain per event-loop
 * turn; lookAgain compares the computed type with told_ and calls the callbacks only when it
 * differs. detach bumps appearance_ so that answers meant for an earlier UPower are dropped.
 */
#include "platform/system/live/UPowerSources.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <algorithm>
#include <cmath>

#include "platform/system/live/LiveParts.h"

namespace sys::live {

namespace {

const QString UPOWER = QStringLiteral("org.freedesktop.UPower");
const QString UPOWER_PATH = QStringLiteral("/org/freedesktop/UPower");
const QString UPOWER_DEVICE = QStringLiteral("org.freedesktop.UPower.Device");
const QString ON_BATTERY = QStringLiteral("OnBattery");

// UPower device kinds and states.
constexpr uint KIND_BATTERY = 2;
constexpr uint KIND_UPS = 3;
constexpr uint STATE_DISCHARGING = 2;

uint kindOf(const QVariantMap& device) { return device.value(QStringLiteral("Type")).toUInt(); }
bool discharging(const QVariantMap& device) { return device.value(QStringLiteral("State")).toUInt() == STATE_DISCHARGING; }
// PowerSupply defaults to true when absent; a battery that says it does not power the system is
// not the internal battery.
bool internalBattery(const QVariantMap& device) {
    return kindOf(device) == KIND_BATTERY && device.value(QStringLiteral("PowerSupply"), true).toBool();
}

// The charge in percent, from the energy when the device gives a full one; nullopt when it is no
// percentage. A battery's last full energy is an estimate that its energy passes when charged, so
// a ratio above 1 is a full battery, not a wrong value.
std::optional<double> chargeOf(const QVariantMap& device) {
    // EnergyFull 50 and Energy 52 give 104 %, clamped to 100; with EnergyFull 0 or missing,
    // Percentage is taken as it stands.
    const double full = device.value(QStringLiteral("EnergyFull")).toDouble();
    double percent = device.value(QStringLiteral("Percentage")).toDouble();
    if (full > 0) {
        percent = 100.0 * device.value(QStringLiteral("Energy")).toDouble() / full;
        if (std::isfinite(percent) && percent > 100.0) percent = 100.0;
    }
    // NaN, negative or over-100 values, which can only come from Percentage here, make the charge
    // unknown.
    if (!std::isfinite(percent) || percent < 0.0 || percent > 100.0) return std::nullopt;
    return percent;
}

}  // namespace

UPowerSources::UPowerSources(BusLink& system)
    : link_(system),
      upower_(system, {UPOWER},
              {"no system bus: power source changes are not watched and the battery counts as full",
               "UPower is not on the system bus: the battery counts as full until it appears"},
              this),
      busThere_(!system.isMissing()) {
    connect(&upower_, &FollowedService::appeared, this, [this] { attach(); });
    connect(&upower_, &FollowedService::vanished, this, [this] { detach(); });
    // Where the application begins is no change to tell.
    connect(&link_, &BusLink::startOver, this, [this] { told_ = providingPowerSourceType(); });
    upower_.start();
}

void UPowerSources::attach() {
    // Clears any earlier appearance first, so a repeated appeared signal never subscribes twice
    // and stale devices are gone.
    detach();
    QDBusConnection bus = link_.connection();
    // Any path of the service: the manager's OnBattery and every device's properties.
    bus.connect(UPOWER, QString(), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    bus.connect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceAdded"), this, SLOT(onDeviceAdded(QDBusObjectPath)));
    bus.connect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceRemoved"), this, SLOT(onDeviceRemoved(QDBusObjectPath)));
    askManager();
    // Read after detach's bump, so this is the current appearance's number.
    const std::uint64_t appearance = appearance_;
    link_.ask(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("EnumerateDevices"), {}, this,
              [this, appearance](const std::optional<QDBusMessage>& reply) {
                  if (appearance != appearance_ || !reply || reply->arguments().isEmpty()) return;
                  for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(reply->arguments().at(0))) {
                      // onDeviceAdded skips paths already listed, for instance one whose
                      // DeviceAdded signal came before this reply.
                      onDeviceAdded(path);
                  }
              });
}

void UPowerSources::detach() {
    QDBusConnection bus = link_.connection();
    bus.disconnect(UPOWER, QString(), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                   SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    bus.disconnect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceAdded"), this, SLOT(onDeviceAdded(QDBusObjectPath)));
    bus.disconnect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceRemoved"), this, SLOT(onDeviceRemoved(QDBusObjectPath)));
    ++appearance_;
    onBattery_.reset();
    devices_.clear();
    // With onBattery_ cleared, the type becomes unknown and callbacks hear of it if it was known.
    changed();
}

void UPowerSources::askManager() {
    link_.askAllProperties(UPOWER, UPOWER_PATH, UPOWER, this, [this, appearance = appearance_](const std::optional<QVariantMap>& all) {
        // A reply without OnBattery leaves it unknown, so the type and list stay nullopt.
        if (appearance != appearance_ || !all || !all->contains(ON_BATTERY)) return;
        onBattery_ = all->value(ON_BATTERY).toBool();
        changed();
    });
}

void UPowerSources::askDevice(const QString& path) {
    link_.askAllProperties(UPOWER, path, UPOWER_DEVICE, this,
                           [this, path, appearance = appearance_](const std::optional<QVariantMap>& all) {
                               // A device removed while its question was out, or one from an
                               // earlier appearance, is not found and the answer is dropped.
                               Device* known = appearance == appearance_ ? device(path) : nullptr;
                               if (!known) return;
                               // A device that gives no properties counts as one of no kind.
                               known->properties = all.value_or(QVariantMap());
                               changed();
                           });
}

UPowerSources::Device* UPowerSources::device(const QString& path) {
    auto found = std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) { return d.path == path; });
    return found == devices_.end() ? nullptr : &*found;
}

void UPowerSources::onDeviceAdded(const QDBusObjectPath& path) {
    if (device(path.path())) return;
    // Listed without properties until the answer comes; the type and the list skip it meanwhile.
    devices_.push_back({path.path(), std::nullopt});
    askDevice(path.path());
}

void UPowerSources::onDeviceRemoved(const QDBusObjectPath& path) {
    std::erase_if(devices_, [&](const Device& d) { return d.path == path.path(); });
    changed();
}

void UPowerSources::onPropertiesChanged(const QString& interface, const QVariantMap& changes, const QStringList& invalidated) {
    // A direct call has no message, and its empty path matches neither branch's objects.
    const QString path = calledFromDBus() ? message().path() : QString();
    if (interface == UPOWER && path == UPOWER_PATH) {
        if (changes.contains(ON_BATTERY)) onBattery_ = changes.value(ON_BATTERY).toBool();
        // An invalidated OnBattery comes without a value, so it is asked again.
        if (invalidated.contains(ON_BATTERY)) askManager();
    } else if (interface == UPOWER_DEVICE) {
        Device* known = device(path);
        // One not in the list (the display device), or whose properties are still being asked.
        if (!known || !known->properties) return;
        // Changed values are merged into the cached properties one by one, replacing older ones.
        for (auto change = changes.begin(); change != changes.end(); ++change) known->properties->insert(change.key(), change.value());
        // Invalidated properties come without values, so all of the device's properties are asked
        // again.
        if (!invalidated.isEmpty()) askDevice(path);
    } else {
        return;
    }
    changed();
}

// Looked at once the signals already in are taken: a flood is one look.
void UPowerSources::changed() {
    // A flood of signals in one loop turn schedules a single lookAgain.
    if (lookQueued_) return;
    lookQueued_ = true;
    QMetaObject::invokeMethod(this, &UPowerSources::lookAgain, Qt::QueuedConnection);
}

void UPowerSources::lookAgain() {
    lookQueued_ = false;
    std::optional<std::string> now = providingPowerSourceType();
    // Nothing is told when the type is the same, unknown to unknown included.
    if (now == told_) return;
    told_ = std::move(now);
    notifyAll();
}

std::optional<std::string> UPowerSources::providingPowerSourceType() {
    // Unknown until OnBattery has been read from a present service.
    if (!available() || !onBattery_) return std::nullopt;
    if (!*onBattery_) return AC_POWER;
    // On battery: the internal battery unless only a UPS is discharging.
    bool batteryDischarging = false;
    bool upsDischarging = false;
    for (const Device& d : devices_) {
        if (!d.properties || !discharging(*d.properties)) continue;
        if (internalBattery(*d.properties)) batteryDischarging = true;
        if (kindOf(*d.properties) == KIND_UPS) upsDischarging = true;
    }
    // Battery discharging gives battery power, whether or not a UPS is; only a UPS discharging
    // gives UPS power; neither discharging still gives battery power.
    return upsDischarging && !batteryDischarging ? UPS_POWER : BATTERY_POWER;
}

std::optional<PowerSourceList> UPowerSources::copyPowerSourcesList() {
    // Only internal batteries and UPSes with known properties are listed; other kinds are skipped.
    if (!available() || !onBattery_) return std::nullopt;
    PowerSourceList list;
    for (const Device& d : devices_) {
        if (!d.properties) continue;
        const QVariantMap& device = *d.properties;
        const bool ups = kindOf(device) == KIND_UPS;
        if (!internalBattery(device) && !ups) continue;
        const std::optional<double> charge = chargeOf(device);
        if (!charge) {
            sayOnce("UPower gives a battery charge outside 0-100 % or not a number: such a charge reads as unknown");
            // An unknown charge stays in the list as an empty entry, keeping the device's place.
            list.push_back(std::nullopt);
            continue;
        }
        PowerSourceDescription description;
        description[TYPE_KEY] = std::string(ups ? "UPS" : "InternalBattery");
        // Capacities as whole percent, as the original platform reports them.
        description[CURRENT_CAPACITY_KEY] = static_cast<std::int64_t>(std::llround(*charge));
        description[MAX_CAPACITY_KEY] = std::int64_t{100};
        description[POWER_SOURCE_STATE_KEY] = discharging(device) ? BATTERY_POWER : AC_POWER;
        list.push_back(std::move(description));
    }
    return list;
}

std::optional<rx::Cancellable> UPowerSources::createLimitedPowerNotification(std::function<void()> callback) {
    // Without a system bus at construction no callback is kept, and the caller gets nullopt.
    if (!busThere_) return std::nullopt;
    const std::uint64_t id = nextId_++;
    callbacks_->emplace_back(id, std::move(callback));
    std::weak_ptr<std::vector<std::pair<std::uint64_t, std::function<void()>>>> weak = callbacks_;
    // The weak pointer makes a cancel after this object is destroyed do nothing.
    return rx::Cancellable([weak, id] {
        if (auto callbacks = weak.lock()) std::erase_if(*callbacks, [id](const auto& entry) { return entry.first == id; });
    });
}

void UPowerSources::notifyAll() {
    // Ids are taken first and each is looked up again before its call, so a callback may cancel
    // others, which are then skipped, or add new ones, which wait for the next change.
    std::vector<std::uint64_t> ids;
    for (const auto& entry : *callbacks_) ids.push_back(entry.first);
    for (std::uint64_t id : ids) {
        for (const auto& entry : *callbacks_) {
            if (entry.first != id) continue;
            // Copied so that the callback survives its own entry being erased while it runs.
            std::function<void()> callback = entry.second;
            callback();
            break;
        }
    }
}

}  // namespace sys::live
