// One connection of our own to the session or the system bus, shared by every service on that
// bus, which comes back after the bus daemon restarts.
// - Our own connection, not the toolkit's default one, which is made once and stays dead after
//   the daemon restarts.
// - Connected off the main thread, after a probe has heard the bus answer: a daemon that is
//   stopped, or a socket that accepts and never answers, holds no thread of the toolkit's and
//   never the start. The first look at the link waits for its first attempt at most
//   ANSWER_BOUND_MS from the link's start; a bus still silent then is said once and taken up when
//   it answers.
// - The toolkit's own connection to the session bus is made at its first use, on the main thread,
//   and waits without end for a bus that does not answer: unless the bus answered the link's first
//   look, it is made then, unconnected for the run, and the line that says so tells it.
// - Nothing polls: a connected bus is followed by its connection's loss, a missing one by its
//   socket's folder (inotify), so a paused application sleeps. Only a bus without a socket file
//   to watch (abstract, TCP), or a socket file that refuses, is tried again, backing off to
//   minutes.
// - Nothing on the main thread waits for a service: calls are asked and their answers taken when
//   they come. Only the start waits, once, for the first answers to what was asked before it
//   ended (awaitStart), bounded by the same ANSWER_BOUND_MS from the link's start, so that the
//   application begins with the machine's state; a call of the start still unanswered then is
//   asked again without a bound, and its answer taken whenever it comes.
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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace sys::live {

inline const QString PROPERTIES = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString DBUS = QStringLiteral("org.freedesktop.DBus");
inline const QString DBUS_PATH = QStringLiteral("/org/freedesktop/DBus");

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
    // For a line that says the bus is not there: what that did to the toolkit's own uses of it
    // (a clause to append), or empty.
    std::string toolkitNote() const;

    // The reply, or nullopt when the call failed (no such service or object, refused, gone).
    using Answer = std::function<void(const std::optional<QDBusMessage>&)>;
    // Asks without waiting; `answer` runs on the main thread when the reply is in, unless
    // `context` is gone by then.
    void ask(const QString& service, const QString& path, const QString& interface, const QString& method,
             const QVariantList& args, QObject* context, Answer answer);
    void askProperty(const QString& service, const QString& path, const QString& interface, const QString& name,
                     QObject* context, std::function<void(const std::optional<QVariant>&)> answer);
    void askAllProperties(const QString& service, const QString& path, const QString& interface, QObject* context,
                          std::function<void(const std::optional<QVariantMap>&)> answer);

    // Takes the answers to the start's calls as they come, until none is left or the start's
    // bound is over; then the start is over (startOver). Called once, by the system's constructor.
    void awaitStart();
    // Before the start is over: what is learnt now is where the application begins.
    bool inStart() const { return !startOver_; }

signals:
    void connected();
    void lost();
    void startOver();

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
    std::string silentLine() const;
    std::string goneLine() const;
    void deafenToolkit();
    struct Asked;
    // `again`: a call of the start asked again, now without a bound.
    void send(const std::shared_ptr<Asked>& asked, bool again);
    void deliver(const std::shared_ptr<Asked>& asked);

    Bus bus_;
    QString address_;  // of the last attempt
    std::shared_ptr<Attempt> attempt_;  // the one under way, or none
    std::chrono::steady_clock::time_point started_;
    QDBusConnection connection_;
    bool up_ = false;
    bool missing_ = false;
    bool settled_ = false;  // the first attempt is over or past its bound
    bool deafened_ = false;  // the toolkit's own connection to the bus was made unconnected
    int backoffMs_;
    QTimer* retry_ = nullptr;
    int inotify_ = -1;
    int watch_ = -1;
    std::string watchedSocket_;
    QSocketNotifier* folder_ = nullptr;
    bool startOver_ = false;
    std::vector<std::shared_ptr<Asked>> startCalls_;  // asked in the start, not answered yet
};

}  // namespace sys::live
