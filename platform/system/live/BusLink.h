// One connection of our own to the session or the system bus, shared by every service on that
// bus, which comes back after the bus daemon restarts.
// - Our own connection, not the toolkit's default one, which is made once and stays dead after
//   the daemon restarts.
// - Connected off the main thread, after a probe has heard the bus answer: a daemon that is
//   stopped, or a socket that accepts and never answers, holds no thread of the toolkit's and
//   never the start. The first look at the link waits for its first attempt at most
//   ANSWER_BOUND_MS from the link's start; a bus still silent then is said once and taken up when
//   it answers.
// - Nothing polls: a connected bus is followed by its connection's loss, a missing one by its
//   socket's folder (inotify), so a paused application sleeps. Only a bus without a socket file
//   to watch (abstract, TCP), or a socket file that refuses, is tried again, backing off to
//   minutes.
// - Every call on it carries one bound, so that no stuck service holds the main thread for long.
// - `connected` tells the services to add their matches to a new connection; `lost`, that what
//   they followed on the old one is gone.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTimer;

namespace sys::live {

inline const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");

class BusLink final : public QObject {
    Q_OBJECT
public:
    enum class Bus { session, system };
    explicit BusLink(Bus bus, QObject* parent = nullptr);
    ~BusLink() override;

    QDBusConnection connection();
    bool isConnected();
    // No bus was found (none there, or it refused), as against one that has not answered yet.
    bool isMissing();

    // A method call, its reply when one came in time.
    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
                                     const QString& method, const QVariantList& args = {});
    std::optional<QVariant> property(const QString& service, const QString& path, const QString& interface,
                                     const QString& name);
    QVariantMap allProperties(const QString& service, const QString& path, const QString& interface);
    // Owned now, or (for a well-known name) startable on demand.
    bool hasService(const QString& name);

signals:
    void connected();
    void lost();

private slots:
    void onDisconnected();

private:
    struct Attempt;
    static void run(const std::shared_ptr<Attempt>& attempt, const QString& address, const QString& name);
    void attempt();
    void settle();
    void finish(bool announce);
    void awaitBus();
    bool watchSocket(const std::string& path);
    void stopWatching();
    void onFolderChanged();
    void saySilent();
    void deafenToolkit();

    Bus bus_;
    QString address_;  // of the last attempt
    std::shared_ptr<Attempt> attempt_;  // the one under way, or none
    std::chrono::steady_clock::time_point started_;
    QDBusConnection connection_;
    bool up_ = false;
    bool missing_ = false;
    bool settled_ = false;  // the first attempt is over or past its bound
    int backoffMs_;
    QTimer* retry_ = nullptr;
    int inotify_ = -1;
    int watch_ = -1;
    std::string watchedSocket_;
    QSocketNotifier* folder_ = nullptr;
};

}  // namespace sys::live
