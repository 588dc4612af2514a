/*
 * Reads and follows power and session state over D-Bus, on connections that are remade when a bus
 * goes away. BusLink checks its connection once a second; when it drops it emits lost, then tries
 * a new named connection and emits connected on success. UPowerSources, PowerProfilesInfo and
 * SessionWatcher each own such links: on connected they build a fresh service watcher and
 * subscribe to the service's signals, and on lost, or when the service's owner leaves, they
 * unsubscribe. UPowerSources answers power-source queries with blocking calls bounded by
 * CALL_TIMEOUT_MS and calls registered callbacks on relevant changes. PowerProfilesInfo keeps
 * whether the power-saver profile is active, and SessionWatcher merges screen saver and logind
 * reports into one locked state and posts lock, unlock and wake notifications.
 */
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/system/live/LiveParts.h"

namespace sys::live {

namespace {

// No call may hang the application on a stuck service.
constexpr int CALL_TIMEOUT_MS = 2000;

const QString UPOWER = QStringLiteral("org.freedesktop.UPower");
const QString UPOWER_PATH = QStringLiteral("/org/freedesktop/UPower");
const QString UPOWER_DEVICE = QStringLiteral("org.freedesktop.UPower.Device");
const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
const QString LOGIN1 = QStringLiteral("org.freedesktop.login1");
const QString LOGIN1_PATH = QStringLiteral("/org/freedesktop/login1");
const QString LOGIN1_MANAGER = QStringLiteral("org.freedesktop.login1.Manager");
const QString LOGIN1_SESSION = QStringLiteral("org.freedesktop.login1.Session");

// UPower device kinds and states.
constexpr uint KIND_BATTERY = 2;
constexpr uint KIND_UPS = 3;
constexpr uint STATE_DISCHARGING = 2;

// Blocks until the reply or the timeout; anything but a method reply (an error, a timeout, no such
// service) yields nullopt, so callers treat a failed call like an absent value.
std::optional<QDBusMessage> call(const QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    QDBusMessage reply = bus.call(message, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply;
}

// Goes through Properties.Get, whose single reply argument is a variant wrapping the value,
// unwrapped here; nullopt on a failed or empty reply.
std::optional<QVariant> getProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& name) {
    auto reply = call(bus, service, path, PROPERTIES, QStringLiteral("Get"), {interface, name});
    if (!reply || reply->arguments().isEmpty()) return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply->arguments().at(0)).variant();
}

// An empty map on failure, so lookups in it fall back to their defaults: a Type of 0 matches
// neither kind, and the device is then skipped by both queries below.
QVariantMap allProperties(const QDBusConnection& bus, const QString& service, const QString& path,
                          const QString& interface) {
    auto reply = call(bus, service, path, PROPERTIES, QStringLiteral("GetAll"), {interface});
    if (!reply || reply->arguments().isEmpty()) return {};
    return qdbus_cast<QVariantMap>(reply->arguments().at(0));
}

// Running now, or startable on demand.
bool serviceAvailable(const QDBusConnection& bus, const QString& name) {
    if (!bus.isConnected()) return false;
    const QString dbus = QStringLiteral("org.freedesktop.DBus");
    const QString path = QStringLiteral("/org/freedesktop/DBus");
    // A failed NameHasOwner call does not end the check; it falls through to the activatable list.
    if (auto owned = call(bus, dbus, path, dbus, QStringLiteral("NameHasOwner"), {name})) {
        if (!owned->arguments().isEmpty() && owned->arguments().at(0).toBool()) return true;
    }
    // A name with no owner but listed as activatable counts too, because a call to it would start
    // it.
    if (auto names = call(bus, dbus, path, dbus, QStringLiteral("ListActivatableNames"))) {
        if (!names->arguments().isEmpty() && names->arguments().at(0).toStringList().contains(name)) return true;
    }
    return false;
}

}  // namespace

// Prints each key's text to standard error at most once per process, however many objects or
// threads reach it; the mutex guards the shared set of keys already said.
void sayOnce(const std::string& key, const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> lock(mutex);
    if (said.insert(key).second) std::fprintf(stderr, "%s\n", text.c_str());
}

// ---- UPower ----

UPowerSources::UPowerSources() {
    // On this early return busConnected_ stays false and the link's signals are left unconnected,
    // which is what makes createLimitedPowerNotification refuse callbacks.
    link_ = new BusLink(QDBusConnection::SystemBus, QStringLiteral("veltora-upower"), this);
    if (!link_->isConnected()) {
        sayOnce("system-bus", "platform/system: no system bus: power source changes are not watched and the battery counts as full");
        return;
    }
    busConnected_ = true;
    // Callers are told after a reconnect because the providing source may differ from what they
    // last read.
    connect(link_, &BusLink::connected, this, [this] {
        watch();
        notifyAll();
    });
    // After detach, available() reads false and every query returns nullopt until the service is
    // attached again.
    connect(link_, &BusLink::lost, this, [this] {
        detach();
        notifyAll();
    });
    watch();
}

// The old watcher belonged to a connection that may be gone, so it is replaced; attached_ is reset
// because subscriptions on an old connection do not carry over, letting attach() subscribe anew.
void UPowerSources::watch() {
    QDBusConnection bus = link_->connection();
    delete watcher_;
    attached_ = false;
    watcher_ = new QDBusServiceWatcher(UPOWER, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An empty new owner means the service left the bus; any other value means it has
                // an owner again.
                if (owner.isEmpty()) {
                    detach();
                } else {
                    attach();
                }
                // The providing source may have changed with the service.
                notifyAll();
            });
    // Checked after the watcher exists, so an appearance right after the check is still seen by
    // the watcher.
    if (serviceAvailable(bus, UPOWER)) {
        attach();
    } else {
        sayOnce("upower", "platform/system: UPower is not on the system bus: the battery counts as full until it appears");
    }
}

void UPowerSources::attach() {
    // The flag keeps attach and detach paired, so each subscription is made once and removed once.
    if (attached_) return;
    attached_ = true;
    QDBusConnection bus = link_->connection();
    // Any path of the service: the manager's OnBattery and every device's properties.
    bus.connect(UPOWER, QString(), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // Both device list signals only trigger a notification; the path they carry is not used.
    bus.connect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceAdded"), this, SLOT(onDeviceListChanged(QDBusObjectPath)));
    bus.connect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceRemoved"), this, SLOT(onDeviceListChanged(QDBusObjectPath)));
}

// Disconnects with exactly the arguments attach used, since the bus matches a subscription on all
// of them.
void UPowerSources::detach() {
    if (!attached_) return;
    attached_ = false;
    QDBusConnection bus = link_->connection();
    bus.disconnect(UPOWER, QString(), PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                   SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    bus.disconnect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceAdded"), this, SLOT(onDeviceListChanged(QDBusObjectPath)));
    bus.disconnect(UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("DeviceRemoved"), this,
                   SLOT(onDeviceListChanged(QDBusObjectPath)));
}

// True only while subscribed to a present service; queries return nullopt otherwise, which callers
// take as no information.
bool UPowerSources::available() { return attached_; }

// Asked again on every query; a failed call gives an empty list, which reads as no devices.
std::vector<QString> UPowerSources::devicePaths() {
    std::vector<QString> paths;
    auto reply = call(link_->connection(), UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("EnumerateDevices"));
    if (!reply || reply->arguments().isEmpty()) return paths;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(reply->arguments().at(0))) {
        paths.push_back(path.path());
    }
    return paths;
}

// OnBattery false means mains power whatever the devices say. Example: OnBattery true, a UPS
// discharging and no supplying battery discharging gives UPS power; if a supplying battery is
// discharging as well, battery power wins.
std::optional<std::string> UPowerSources::providingPowerSourceType() {
    if (!available()) return std::nullopt;
    QDBusConnection bus = link_->connection();
    std::optional<QVariant> onBattery = getProperty(bus, UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("OnBattery"));
    if (!onBattery) return std::nullopt;
    if (!onBattery->toBool()) return AC_POWER;
    // On battery: the internal battery unless only a UPS is discharging.
    bool batteryDischarging = false;
    bool upsDischarging = false;
    for (const QString& path : devicePaths()) {
        QVariantMap device = allProperties(bus, UPOWER, path, UPOWER_DEVICE);
        const uint kind = device.value(QStringLiteral("Type")).toUInt();
        const bool discharging = device.value(QStringLiteral("State")).toUInt() == STATE_DISCHARGING;
        // A battery reporting PowerSupply false does not count; one that does not report it at all
        // is taken as supplying.
        if (kind == KIND_BATTERY && discharging && device.value(QStringLiteral("PowerSupply"), true).toBool()) batteryDischarging = true;
        if (kind == KIND_UPS && discharging) upsDischarging = true;
    }
    // With OnBattery true but no discharging device found (say every device read failed), the
    // answer is still battery power.
    return upsDischarging && !batteryDischarging ? UPS_POWER : BATTERY_POWER;
}

// The OnBattery read only checks that UPower answers; its value is not used here.
std::optional<PowerSourceList> UPowerSources::copyPowerSourcesList() {
    if (!available()) return std::nullopt;
    QDBusConnection bus = link_->connection();
    if (!getProperty(bus, UPOWER, UPOWER_PATH, UPOWER, QStringLiteral("OnBattery"))) return std::nullopt;
    PowerSourceList list;
    for (const QString& path : devicePaths()) {
        QVariantMap device = allProperties(bus, UPOWER, path, UPOWER_DEVICE);
        const uint kind = device.value(QStringLiteral("Type")).toUInt();
        const bool supply = device.value(QStringLiteral("PowerSupply"), true).toBool();
        // Only supplying batteries and UPSes are listed; every other kind, and any device whose
        // read failed, is skipped.
        if (!((kind == KIND_BATTERY && supply) || kind == KIND_UPS)) continue;
        // Capacities as whole percent, as the original platform reports them.
        const double energy = device.value(QStringLiteral("Energy")).toDouble();
        const double full = device.value(QStringLiteral("EnergyFull")).toDouble();
        // Example: 30 Wh of an EnergyFull of 40 Wh gives 75.0; with EnergyFull 0 and Percentage
        // 42.5 the result is 42.5.
        const double percent = full > 0 ? 100.0 * energy / full : device.value(QStringLiteral("Percentage")).toDouble();
        // A non-finite value keeps the device's slot as an empty entry instead of a made-up
        // number.
        if (!std::isfinite(percent)) {
            list.push_back(std::nullopt);
            continue;
        }
        PowerSourceDescription description;
        description[TYPE_KEY] = std::string(kind == KIND_UPS ? "UPS" : "InternalBattery");
        // Clamped before rounding, so 42 Wh of 40 Wh (105%) reads 100 and a negative reading reads
        // 0; 74.6 rounds to 75.
        description[CURRENT_CAPACITY_KEY] = static_cast<std::int64_t>(std::llround(std::clamp(percent, 0.0, 100.0)));
        description[MAX_CAPACITY_KEY] = std::int64_t{100};
        // Only discharging maps to battery power: charging, fully charged and any other state read
        // as AC power.
        description[POWER_SOURCE_STATE_KEY] =
            device.value(QStringLiteral("State")).toUInt() == STATE_DISCHARGING ? BATTERY_POWER : AC_POWER;
        list.push_back(std::move(description));
    }
    return list;
}

// Each entry gets a new id, so cancelling removes only its own callback; the Cancellable holds the
// vector weakly, so cancelling after it is gone does nothing.
std::optional<rx::Cancellable> UPowerSources::createLimitedPowerNotification(std::function<void()> callback) {
    // Refused only without a system bus: UPower may still appear.
    if (!busConnected_) return std::nullopt;
    const std::uint64_t id = nextId_++;
    callbacks_->emplace_back(id, std::move(callback));
    std::weak_ptr<std::vector<std::pair<std::uint64_t, std::function<void()>>>> weak = callbacks_;
    return rx::Cancellable([weak, id] {
        if (auto callbacks = weak.lock()) std::erase_if(*callbacks, [id](const auto& entry) { return entry.first == id; });
    });
}

// The ids are taken first and each is looked up again before its call, so a callback that cancels
// itself or another one is handled: a removed entry is skipped, and one added meanwhile waits for
// the next notification. The function is copied before the call so that erasing its entry does not
// destroy it while it runs.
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
    // A change of charge alone, such as Percentage or Energy, matches nothing in the list and
    // notifies nobody.
    if (interface != UPOWER && interface != UPOWER_DEVICE) return;
    for (const QString& name : relevant) {
        if (changed.contains(name) || invalidated.contains(name)) {
            notifyAll();
            return;
        }
    }
}

void UPowerSources::onDeviceListChanged(const QDBusObjectPath&) { notifyAll(); }

// ---- power-profiles-daemon ----

namespace {

struct ProfilesName {
    QString service, path;
};
// The current name of the service first, then the one it had before.
const ProfilesName PROFILES_NAMES[] = {
    {QStringLiteral("org.freedesktop.UPower.PowerProfiles"), QStringLiteral("/org/freedesktop/UPower/PowerProfiles")},
    {QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles")}};

}  // namespace

PowerProfilesInfo::PowerProfilesInfo(NotificationCenter& center) : center_(center) {
    link_ = new BusLink(QDBusConnection::SystemBus, QStringLiteral("veltora-power-profiles"), this);
    if (!link_->isConnected()) {
        sayOnce("system-bus-lpm", "platform/system: no system bus: Low Power Mode reads as off");
        return;
    }
    // A lost bus detaches only if a service was attached, which resets the stored profile to not
    // power-saver.
    connect(link_, &BusLink::connected, this, [this] { watch(); });
    connect(link_, &BusLink::lost, this, [this] {
        if (!interface_.isEmpty()) detach();
    });
    watch();
}

// Both names are watched at once so whichever appears is seen; at start the first one present in
// PROFILES_NAMES order is attached.
void PowerProfilesInfo::watch() {
    QDBusConnection bus = link_->connection();
    delete watcher_;
    interface_.clear();
    path_.clear();
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(bus);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    for (const ProfilesName& name : PROFILES_NAMES) watcher_->addWatchedService(name.service);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& service, const QString&, const QString& owner) {
                // A new owner is taken only when nothing is attached, so a name appearing does not
                // replace the one in use.
                if (!owner.isEmpty()) {
                    if (interface_.isEmpty()) attach(service);
                    return;
                }
                // Only the loss of the attached name matters; after detaching, the other name is
                // attached if it is available.
                if (service != interface_) return;
                detach();
                for (const ProfilesName& name : PROFILES_NAMES) {
                    if (name.service != service && serviceAvailable(link_->connection(), name.service)) {
                        attach(name.service);
                        break;
                    }
                }
            });
    for (const ProfilesName& name : PROFILES_NAMES) {
        if (serviceAvailable(bus, name.service)) {
            attach(name.service);
            return;
        }
    }
    sayOnce("power-profiles", "platform/system: power-profiles-daemon is not on the system bus: Low Power Mode reads as off until it appears");
}

// An unknown service name attaches nothing. The active profile is read after subscribing, so the
// state starts right and a change right after is also seen.
void PowerProfilesInfo::attach(const QString& service) {
    QDBusConnection bus = link_->connection();
    for (const ProfilesName& name : PROFILES_NAMES) {
        if (name.service != service) continue;
        interface_ = name.service;
        path_ = name.path;
        bus.connect(interface_, path_, PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        if (auto profile = getProperty(bus, interface_, path_, interface_, QStringLiteral("ActiveProfile"))) store(*profile);
    }
}

void PowerProfilesInfo::detach() {
    link_->connection().disconnect(interface_, path_, PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                                            SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    interface_.clear();
    path_.clear();
    // Without the service there is no power-saver profile.
    store(QVariant());
}

void PowerProfilesInfo::onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != interface_ || !changed.contains(QStringLiteral("ActiveProfile"))) return;
    store(changed.value(QStringLiteral("ActiveProfile")));
}

// exchange returns the previous value, so a post happens only on a real change; an empty variant
// or any other profile reads as off. Example: balanced to performance posts nothing, balanced to
// power-saver posts once.
void PowerProfilesInfo::store(const QVariant& profile) {
    const bool enabled = profile.toString() == QStringLiteral("power-saver");
    if (enabled_.exchange(enabled) != enabled) center_.post(notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE);
}

// ---- buses that come back ----

namespace {

// Where a new connection finds the bus, read again on every attempt: the environment's address,
// else the well-known places.
QString busAddress(QDBusConnection::BusType type) {
    // Example: no DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR=/run/user/1000 gives
    // unix:path=/run/user/1000/bus; with neither set the session bus has no address and check
    // makes no attempt.
    const bool system = type == QDBusConnection::SystemBus;
    const QByteArray given = qgetenv(system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS");
    if (!given.isEmpty()) return QString::fromLocal8Bit(given);
    if (system) return QStringLiteral("unix:path=/run/dbus/system_bus_socket");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return {};
    return QStringLiteral("unix:path=") + QString::fromLocal8Bit(runtime) + QStringLiteral("/bus");
}

// Shared by every link so each connection name is new within the process; Qt returns the existing
// connection when a registered name is reused.
std::atomic<int> nextBusLink{0};

}  // namespace

// Tries at once, so isConnected is meaningful right after construction, then checks again every
// second on this object's event loop.
BusLink::BusLink(QDBusConnection::BusType type, QString name, QObject* parent)
    : QObject(parent), type_(type), name_(std::move(name)), connection_(QString()) {
    check();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &BusLink::check);
    timer->start(1000);
}

BusLink::~BusLink() {
    // A placeholder connection built from an empty name has nothing to close.
    if (!connection_.name().isEmpty()) QDBusConnection::disconnectFromBus(connection_.name());
}

void BusLink::check() {
    // A working connection is left alone; a dropped one is reported lost once, before any new
    // attempt, so listeners unsubscribe before they can see connected again.
    if (up_) {
        if (connection_.isConnected()) return;
        up_ = false;
        emit lost();
    }
    // The old name is released before a new one is registered, so dead connections do not pile up.
    if (!connection_.name().isEmpty()) QDBusConnection::disconnectFromBus(connection_.name());
    connection_ = QDBusConnection(QString());
    const QString address = busAddress(type_);
    // Nothing to try this tick; the next tick reads the environment again.
    if (address.isEmpty()) return;
    const QString name = name_ + QStringLiteral("-") + QString::number(nextBusLink.fetch_add(1));
    QDBusConnection candidate = QDBusConnection::connectToBus(address, name);
    // A failed attempt still registers its name, so it is removed at once; the next attempt takes
    // a new number anyway.
    if (!candidate.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    connection_ = candidate;
    up_ = true;
    emit connected();
}

// ---- lock, unlock and wake ----

SessionWatcher::SessionWatcher(NotificationCenter& distributed, NotificationCenter& workspace)
    : distributed_(distributed), workspace_(workspace) {
    // Each bus has its own link: the screen saver is followed on the session bus and logind on the
    // system bus, and either may come and go independently.
    session_ = new BusLink(QDBusConnection::SessionBus, QStringLiteral("veltora-session"), this);
    connect(session_, &BusLink::connected, this, [this] { attachScreenSaver(); });
    connect(session_, &BusLink::lost, this, [this] {
        sayOnce("session-bus-lost", "platform/system: the session bus went away: screen saver lock and unlock are followed again when it is back");
        sourceGone(SCREEN_SAVER);
    });
    if (session_->isConnected()) {
        attachScreenSaver();
    } else {
        sayOnce("session-bus", "platform/system: no session bus: screen saver lock and unlock are watched from when it appears");
    }

    system_ = new BusLink(QDBusConnection::SystemBus, QStringLiteral("veltora-system"), this);
    // A reconnect passes false, so a lock found then is one that happened while the bus was away
    // and is posted.
    connect(system_, &BusLink::connected, this, [this] { watchLogind(false); });
    connect(system_, &BusLink::lost, this, [this] {
        sayOnce("system-bus-lost", "platform/system: the system bus went away: session lock and wake from sleep are followed again when it is back");
        detachLogind();
    });
    if (system_->isConnected()) {
        watchLogind(true);
    } else {
        sayOnce("logind", "platform/system: no system bus: session lock and wake from sleep are watched from when it appears");
    }
}

void SessionWatcher::attachScreenSaver() {
    QDBusConnection session = session_->connection();
    delete screenSaverWatcher_;
    // No service is watched until a screen saver reports active; then its sender becomes the
    // watched one, so its leaving ends its lock.
    screenSaverWatcher_ = new QDBusServiceWatcher(QString(), session, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(screenSaverWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { sourceGone(SCREEN_SAVER); });
    // Any sender and any path: desktops put their screen saver object in different places.
    for (const char* interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.mate.ScreenSaver",
                                  "org.cinnamon.ScreenSaver"}) {
        // The same slot serves all four interfaces; whichever the desktop provides delivers
        // ActiveChanged here.
        session.connect(QString(), QString(), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"), this,
                        SLOT(onScreenSaverActiveChanged(bool)));
    }
}

// The old watcher, flag and session path belonged to the previous connection, so all three are
// reset before watching on the new one.
void SessionWatcher::watchLogind(bool atStart) {
    delete logindWatcher_;
    logindAttached_ = false;
    sessionPath_.clear();
    QDBusConnection system = system_->connection();
    logindWatcher_ = new QDBusServiceWatcher(LOGIN1, system, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(logindWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty()) {
                    detachLogind();
                } else {
                    attachLogind(false);
                }
            });
    if (serviceAvailable(system, LOGIN1)) {
        attachLogind(atStart);
    } else {
        sayOnce("logind", "platform/system: logind is not on the system bus: session lock and wake from sleep are watched from when it appears");
    }
}

void SessionWatcher::attachLogind(bool atStart) {
    if (logindAttached_) return;
    logindAttached_ = true;
    QDBusConnection system = system_->connection();
    system.connect(LOGIN1, LOGIN1_PATH, LOGIN1_MANAGER, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    // XDG_SESSION_ID when set and non-empty; otherwise logind's name auto, which stands for the
    // caller's own session.
    const char* id = std::getenv("XDG_SESSION_ID");
    const QString session_id = id && *id ? QString::fromLocal8Bit(id) : QStringLiteral("auto");
    auto reply = call(system, LOGIN1, LOGIN1_PATH, LOGIN1_MANAGER, QStringLiteral("GetSession"), {session_id});
    // Without a session only the lock hint is lost; PrepareForSleep stays subscribed, so wake is
    // still posted.
    if (!reply || reply->arguments().isEmpty()) {
        sayOnce("logind-session", "platform/system: this process has no logind session: its lock hint is not watched");
        return;
    }
    sessionPath_ = qvariant_cast<QDBusObjectPath>(reply->arguments().at(0)).path();
    system.connect(LOGIN1, sessionPath_, PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                   SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    if (auto hint = getProperty(system, LOGIN1, sessionPath_, LOGIN1_SESSION, QStringLiteral("LockedHint"))) {
        // At start the state is where the wallpaper begins; later a lock it missed is one to tell.
        if (atStart) {
            locked_ = sourceLocked_[LOGIND] = hint->toBool();
        } else {
            // Goes through report, which posts only when the combined state changes.
            report(LOGIND, hint->toBool());
        }
    }
}

void SessionWatcher::detachLogind() {
    if (!logindAttached_) return;
    logindAttached_ = false;
    QDBusConnection system = system_->connection();
    system.disconnect(LOGIN1, LOGIN1_PATH, LOGIN1_MANAGER, QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    if (!sessionPath_.isEmpty()) {
        system.disconnect(LOGIN1, sessionPath_, PROPERTIES, QStringLiteral("PropertiesChanged"), this,
                          SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
        sessionPath_.clear();
    }
    sourceGone(LOGIND);
}

// The later report wins: both sources may report one lock, and only a change is posted.
void SessionWatcher::report(Source source, bool locked) {
    // Example: the screen saver reports locked (posted), then logind reports locked (nothing,
    // already locked); logind then reporting unlocked posts unlocked although the screen saver
    // still says locked.
    sourceLocked_[source] = locked;
    postLocked(locked);
}

// A source that is gone cannot unlock: it reads as unlocked, so the screen stays locked only
// while the other one says so.
void SessionWatcher::sourceGone(Source source) {
    sourceLocked_[source] = false;
    // Example: both sources locked and the screen saver leaves: logind still says locked, so
    // nothing is posted; when logind goes too, unlocked is posted.
    if (locked_ && !sourceLocked_[SCREEN_SAVER] && !sourceLocked_[LOGIND]) postLocked(false);
}

void SessionWatcher::postLocked(bool locked) {
    // Repeated reports of the same state post nothing.
    if (locked == locked_) return;
    locked_ = locked;
    distributed_.post(locked ? notifications::SCREEN_IS_LOCKED : notifications::SCREEN_IS_UNLOCKED);
}

void SessionWatcher::onScreenSaverActiveChanged(bool active) {
    // The screen saver that locks is the one whose end unlocks, if it never says so itself.
    if (calledFromDBus() && screenSaverWatcher_) {
        // message() is meaningful only while a bus call is being handled, hence the calledFromDBus
        // check; a direct call just reports.
        const QString sender = message().service();
        // Going inactive clears the watch, so a screen saver leaving after it unlocked posts
        // nothing.
        screenSaverWatcher_->setWatchedServices(active ? QStringList{sender} : QStringList{});
        // One that left before the watch began is never seen leaving: asked now, so that whether
        // its lock holds does not depend on which came first.
        QDBusConnectionInterface* bus = session_->connection().interface();
        // A blocking question to the bus; a sender already gone cannot keep its lock, so it is
        // dropped as a source instead of reported.
        if (active && bus != nullptr && !bus->isServiceRegistered(sender).value()) {
            sourceGone(SCREEN_SAVER);
            return;
        }
    }
    report(SCREEN_SAVER, active);
}

void SessionWatcher::onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != LOGIN1_SESSION || !changed.contains(QStringLiteral("LockedHint"))) return;
    report(LOGIND, changed.value(QStringLiteral("LockedHint")).toBool());
}

void SessionWatcher::onPrepareForSleep(bool start) {
    // logind sends PrepareForSleep with true before sleeping and false after waking; only the
    // waking posts.
    if (!start) workspace_.post(notifications::WORKSPACE_DID_WAKE);
}

}  // namespace sys::live
