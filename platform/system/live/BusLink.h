// One connection of our own to the session or the system bus, shared by every service on that
// bus, which comes back after the bus daemon restarts.
// - Our own connection, not the toolkit's default one, which is made once and stays dead after
//   the daemon restarts.
// - Every call on it carries one bound, so that no stuck service holds the main thread for long.
// - `connected` tells the services to add their matches to the new connection; `lost`, that what
//   they followed on the old one is gone.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace sys::live {

inline const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");

class BusLink final : public QObject {
    Q_OBJECT
public:
    enum class Bus { session, system };
    explicit BusLink(Bus bus, QObject* parent = nullptr);
    ~BusLink() override;

    QDBusConnection connection() const { return connection_; }
    bool isConnected() const { return up_; }

    // A method call, its reply when one came in time.
    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& args = {}) const;
    std::optional<QVariant> property(const QString& service, const QString& path, const QString& interface,
                                     const QString& name) const;
    QVariantMap allProperties(const QString& service, const QString& path, const QString& interface) const;
    // Owned now, or (for a well-known name) startable on demand.
    bool hasService(const QString& name) const;

signals:
    void connected();
    void lost();

private:
    void check();
    Bus bus_;
    QDBusConnection connection_;
    bool up_ = false;
};

}  // namespace sys::live
