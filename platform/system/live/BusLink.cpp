#include "platform/system/live/BusLink.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QTimer>

#include <atomic>

#include "platform/system/live/LiveParts.h"

namespace sys::live {

namespace {

// No call may hang the application on a stuck service.
constexpr int CALL_TIMEOUT_MS = 2000;

const QString DBUS = QStringLiteral("org.freedesktop.DBus");
const QString DBUS_PATH = QStringLiteral("/org/freedesktop/DBus");

// Where a new connection finds the bus, read again on every attempt: the environment's address,
// else the well-known places.
QString busAddress(BusLink::Bus bus) {
    const bool system = bus == BusLink::Bus::system;
    const QByteArray given = qgetenv(system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS");
    if (!given.isEmpty()) return QString::fromLocal8Bit(given);
    if (system) return QStringLiteral("unix:path=/run/dbus/system_bus_socket");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return {};
    return QStringLiteral("unix:path=") + QString::fromLocal8Bit(runtime) + QStringLiteral("/bus");
}

QString busName(BusLink::Bus bus) { return bus == BusLink::Bus::system ? QStringLiteral("system") : QStringLiteral("session"); }

std::atomic<int> nextConnection{0};

}  // namespace

BusLink::BusLink(Bus bus, QObject* parent) : QObject(parent), bus_(bus), connection_(QString()) {
    check();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &BusLink::check);
    timer->start(1000);
}

BusLink::~BusLink() {
    if (!connection_.name().isEmpty()) QDBusConnection::disconnectFromBus(connection_.name());
}

void BusLink::check() {
    if (up_) {
        if (connection_.isConnected()) return;
        up_ = false;
        sayOnce("platform/system: the " + busName(bus_).toStdString() + " bus went away: its services are followed again when it is back");
        emit lost();
    }
    if (!connection_.name().isEmpty()) QDBusConnection::disconnectFromBus(connection_.name());
    connection_ = QDBusConnection(QString());
    const QString address = busAddress(bus_);
    if (address.isEmpty()) return;
    const QString name = QStringLiteral("veltora-") + busName(bus_) + QStringLiteral("-") + QString::number(nextConnection.fetch_add(1));
    QDBusConnection candidate = QDBusConnection::connectToBus(address, name);
    if (!candidate.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return;
    }
    connection_ = candidate;
    up_ = true;
    emit connected();
}

std::optional<QDBusMessage> BusLink::call(const QString& service, const QString& path, const QString& interface,
                                          const QString& method, const QVariantList& args) const {
    if (!up_) return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    QDBusMessage reply = connection_.call(message, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply;
}

std::optional<QVariant> BusLink::property(const QString& service, const QString& path, const QString& interface,
                                          const QString& name) const {
    auto reply = call(service, path, PROPERTIES, QStringLiteral("Get"), {interface, name});
    if (!reply || reply->arguments().isEmpty()) return std::nullopt;
    return qvariant_cast<QDBusVariant>(reply->arguments().at(0)).variant();
}

QVariantMap BusLink::allProperties(const QString& service, const QString& path, const QString& interface) const {
    auto reply = call(service, path, PROPERTIES, QStringLiteral("GetAll"), {interface});
    if (!reply || reply->arguments().isEmpty()) return {};
    return qdbus_cast<QVariantMap>(reply->arguments().at(0));
}

bool BusLink::hasService(const QString& name) const {
    if (auto owned = call(DBUS, DBUS_PATH, DBUS, QStringLiteral("NameHasOwner"), {name})) {
        if (!owned->arguments().isEmpty() && owned->arguments().at(0).toBool()) return true;
    }
    // A unique name is never started on demand.
    if (name.startsWith(QLatin1Char(':'))) return false;
    if (auto names = call(DBUS, DBUS_PATH, DBUS, QStringLiteral("ListActivatableNames"))) {
        if (!names->arguments().isEmpty() && names->arguments().at(0).toStringList().contains(name)) return true;
    }
    return false;
}

}  // namespace sys::live
