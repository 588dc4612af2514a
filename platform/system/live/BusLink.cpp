#include "platform/system/live/BusLink.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/system/live/BusProbe.h"
#include "platform/system/live/LiveParts.h"
#include "platform/system/process/UserLine.h"

namespace sys::live {

namespace {

// A call after the start waits for its answer as long as the service takes (the bus daemon
// answers for a service that goes).
constexpr int NO_BOUND = std::numeric_limits<int>::max();
const QString NO_REPLY = QStringLiteral("org.freedesktop.DBus.Error.NoReply");
const QString TIMED_OUT = QStringLiteral("org.freedesktop.DBus.Error.Timeout");
// How long the first look at a bus waits for it, and a later attempt runs before it is said.
constexpr int ANSWER_BOUND_MS = 2000;
// Tries again of a bus that cannot be watched: from this, doubling up to the cap.
constexpr int FIRST_RETRY_MS = 250;
constexpr int MAX_RETRY_MS = 5 * 60 * 1000;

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

std::string busName(BusLink::Bus bus) { return bus == BusLink::Bus::system ? "system" : "session"; }

std::atomic<int> nextConnection{0};

bool isSocket(const std::string& path) {
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

// What an attempt's thread and the link share; the thread may outlive the link.
struct BusLink::Attempt {
    std::mutex mutex;
    std::condition_variable done;
    BusLink* link = nullptr;  // cleared when the link is done with the attempt
    bool finished = false;
    QDBusConnection connection{QString()};
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    ~Attempt() {
        if (stop >= 0) ::close(stop);
    }
    void cancel() {
        std::lock_guard<std::mutex> lock(mutex);
        link = nullptr;
        const std::uint64_t one = 1;
        if (stop >= 0) (void)!::write(stop, &one, sizeof one);
    }
};

BusLink::BusLink(Bus bus, QObject* parent)
    : QObject(parent), bus_(bus), connection_(QString()), backoffMs_(FIRST_RETRY_MS), retry_(new QTimer(this)) {
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &BusLink::attempt);
    started_ = std::chrono::steady_clock::now();
    attempt();
}

BusLink::~BusLink() {
    if (attempt_) attempt_->cancel();
    stopWatching();
    delete folder_;
    if (inotify_ >= 0) ::close(inotify_);
    if (!connection_.name().isEmpty()) QDBusConnection::disconnectFromBus(connection_.name());
}

QDBusConnection BusLink::connection() {
    settle();
    return connection_;
}

bool BusLink::isConnected() {
    settle();
    return up_;
}

bool BusLink::isMissing() {
    settle();
    return missing_;
}

void BusLink::attempt() {
    retry_->stop();
    stopWatching();
    address_ = busAddress(bus_);
    if (address_.isEmpty()) {
        missing_ = true;
        awaitBus();
        return;
    }
    attempt_ = std::make_shared<Attempt>();
    attempt_->link = this;
    const QString name = QStringLiteral("veltora-") + QString::fromStdString(busName(bus_)) + QStringLiteral("-") +
                         QString::number(nextConnection.fetch_add(1));
    std::thread(&BusLink::run, attempt_, address_, name).detach();
    if (settled_) {
        QTimer::singleShot(ANSWER_BOUND_MS, this, [this, under = std::weak_ptr<Attempt>(attempt_)] {
            const std::shared_ptr<Attempt> attempt = under.lock();
            if (!attempt || attempt != attempt_) return;
            bool finished = false;
            {
                // Finished with its end not yet taken on this thread: it answered or refused.
                std::lock_guard<std::mutex> lock(attempt->mutex);
                finished = attempt->finished;
            }
            if (!finished) saySilent();
        });
    }
}

void BusLink::settle() {
    if (settled_) return;
    settled_ = true;
    if (attempt_) {
        std::unique_lock<std::mutex> lock(attempt_->mutex);
        const auto bound = started_ + std::chrono::milliseconds(ANSWER_BOUND_MS);
        if (!attempt_->done.wait_until(lock, bound, [this] { return attempt_->finished; })) {
            lock.unlock();
            deafenToolkit();
            saySilent();
            return;
        }
        lock.unlock();
        finish(false);
    }
    // Missing (none there, or it refused): the toolkit's first use comes later in the start, and
    // may meet a bus that has come meanwhile and does not answer.
    if (!up_) deafenToolkit();
}

void BusLink::finish(bool announce) {
    if (!attempt_) return;
    QDBusConnection connection{QString()};
    {
        std::lock_guard<std::mutex> lock(attempt_->mutex);
        if (!attempt_->finished) return;
        connection = attempt_->connection;
        attempt_->link = nullptr;
    }
    attempt_.reset();
    if (!connection.isConnected()) {
        missing_ = true;
        awaitBus();
        return;
    }
    connection_ = connection;
    // What was said of its absence ended: said again when it recurs.
    forgetSaid(silentLine());
    forgetSaid(goneLine());
    connection_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                        QStringLiteral("Disconnected"), this, SLOT(onDisconnected()));
    up_ = true;
    missing_ = false;
    backoffMs_ = FIRST_RETRY_MS;
    // Lost before the watch on the loss began.
    if (!connection_.isConnected()) {
        QMetaObject::invokeMethod(this, &BusLink::onDisconnected, Qt::QueuedConnection);
        return;
    }
    if (announce) emit connected();
}

void BusLink::onDisconnected() {
    if (!up_) return;
    up_ = false;
    sayOnce(goneLine());
    emit lost();
    QDBusConnection::disconnectFromBus(connection_.name());
    connection_ = QDBusConnection(QString());
    backoffMs_ = FIRST_RETRY_MS;
    attempt();
}

// Missing: watched where its socket will be, and tried again when that is not enough.
void BusLink::awaitBus() {
    const std::string socket = busSocketPath(address_.toStdString());
    const bool watched = !socket.empty() && watchSocket(socket);
    // A socket file there that refused may be one bound and not yet listening, or a stale one.
    if (watched && !isSocket(socket)) {
        backoffMs_ = FIRST_RETRY_MS;
        return;
    }
    retry_->start(backoffMs_);
    backoffMs_ = std::min(backoffMs_ * 2, MAX_RETRY_MS);
}

// Watches the socket's folder, or the nearest folder above it that exists, for what is made or
// moved there.
bool BusLink::watchSocket(const std::string& path) {
    if (inotify_ < 0) {
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0) return false;
        folder_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
        connect(folder_, &QSocketNotifier::activated, this, &BusLink::onFolderChanged);
    }
    stopWatching();
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    for (;;) {
        watch_ = ::inotify_add_watch(inotify_, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (watch_ >= 0) break;
        if (!folder.has_parent_path() || folder.parent_path() == folder) return false;
        folder = folder.parent_path();
    }
    watchedSocket_ = path;
    folder_->setEnabled(true);
    return true;
}

void BusLink::stopWatching() {
    if (watch_ >= 0) ::inotify_rm_watch(inotify_, watch_);
    watch_ = -1;
    watchedSocket_.clear();
}

void BusLink::onFolderChanged() {
    alignas(inotify_event) char buffer[4096];
    while (::read(inotify_, buffer, sizeof buffer) > 0) {
    }
    if (watchedSocket_.empty() || attempt_ || up_) return;
    if (isSocket(watchedSocket_)) {
        backoffMs_ = FIRST_RETRY_MS;
        attempt();
    } else {
        // A folder on the way was made, or the watched one went: the watch moves.
        watchSocket(watchedSocket_);
    }
}

// The toolkit's own users of the session bus (its accessibility bridge, the tray's D-Bus protocol)
// go through its default connection, made once, on the main thread, at first use (the first
// label or tray icon of the start), which waits without end for a silent bus: unless the bus
// answered the link's first look, it is made now, at an address that fails at once, and stays
// unconnected. The environment is put back for the programs started later.
void BusLink::deafenToolkit() {
    if (bus_ != Bus::session || deafened_) return;
    deafened_ = true;
    const char* name = "DBUS_SESSION_BUS_ADDRESS";
    const bool given = qEnvironmentVariableIsSet(name);
    const QByteArray address = qgetenv(name);
    qputenv(name, "unix:path=/dev/null/silent-session-bus");
    QDBusConnection::sessionBus();
    if (given) {
        qputenv(name, address);
    } else {
        qunsetenv(name);
    }
}

std::string BusLink::toolkitNote() const {
    return deafened_ ? ", and the toolkit's own uses of it (accessibility, the tray over D-Bus) stay off" : "";
}

std::string BusLink::silentLine() const {
    return "the " + busName(bus_) + " bus at " + address_.toStdString() +
           " does not answer: its services are followed from when it answers" + toolkitNote();
}

std::string BusLink::goneLine() const {
    return "the " + busName(bus_) + " bus went away: its services are followed again when it is back";
}

void BusLink::saySilent() { sayOnce(silentLine()); }

// One call asked: what it asks, for whom, and whether its answer was taken.
struct BusLink::Asked {
    QDBusMessage message;
    QPointer<QObject> context;
    Answer answer;
    QDBusPendingCall call{QDBusPendingCall::fromError(QDBusError())};
    bool inStart = false;
    bool done = false;
};

void BusLink::ask(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args, QObject* context, Answer answer) {
    auto asked = std::make_shared<Asked>();
    asked->message = QDBusMessage::createMethodCall(service, path, interface, method);
    asked->message.setArguments(args);
    asked->context = context;
    asked->answer = std::move(answer);
    send(asked, false);
}

void BusLink::send(const std::shared_ptr<Asked>& asked, bool again) {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(started_ + milliseconds(ANSWER_BOUND_MS) - steady_clock::now());
    asked->inStart = !again && inStart() && left.count() > 0;
    int timeout = NO_BOUND;
    if (asked->inStart) {
        timeout = static_cast<int>(left.count());
        startCalls_.push_back(asked);
    }
    asked->call = connection().asyncCall(asked->message, timeout);
    auto* watcher = new QDBusPendingCallWatcher(asked->call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, asked, watcher] {
        watcher->deleteLater();
        deliver(asked);
    });
}

void BusLink::deliver(const std::shared_ptr<Asked>& asked) {
    if (asked->done) return;
    asked->done = true;
    std::erase(startCalls_, asked);
    const QDBusMessage reply = asked->call.reply();
    // Slow at the start is not gone: its answer is taken when it comes.
    if (asked->inStart && reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == NO_REPLY || reply.errorName() == TIMED_OUT)) {
        auto again = std::make_shared<Asked>();
        again->message = asked->message;
        again->context = asked->context;
        again->answer = std::move(asked->answer);
        send(again, true);
        return;
    }
    if (!asked->context) return;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        asked->answer(reply);
    } else {
        asked->answer(std::nullopt);
    }
}

void BusLink::askProperty(const QString& service, const QString& path, const QString& interface, const QString& name,
                          QObject* context, std::function<void(const std::optional<QVariant>&)> answer) {
    ask(service, path, PROPERTIES, QStringLiteral("Get"), {interface, name}, context,
        [answer = std::move(answer)](const std::optional<QDBusMessage>& reply) {
            if (!reply || reply->arguments().isEmpty()) return answer(std::nullopt);
            answer(qvariant_cast<QDBusVariant>(reply->arguments().at(0)).variant());
        });
}

void BusLink::askAllProperties(const QString& service, const QString& path, const QString& interface, QObject* context,
                               std::function<void(const std::optional<QVariantMap>&)> answer) {
    ask(service, path, PROPERTIES, QStringLiteral("GetAll"), {interface}, context,
        [answer = std::move(answer)](const std::optional<QDBusMessage>& reply) {
            if (!reply || reply->arguments().isEmpty()) return answer(std::nullopt);
            answer(qdbus_cast<QVariantMap>(reply->arguments().at(0)));
        });
}

void BusLink::awaitStart() {
    if (startOver_) return;
    if (isConnected()) {
        // Each call of the start carries the start's bound, so each wait ends by it.
        const auto bound = started_ + std::chrono::milliseconds(ANSWER_BOUND_MS);
        while (!startCalls_.empty() && std::chrono::steady_clock::now() < bound) {
            const std::shared_ptr<Asked> first = startCalls_.front();
            first->call.waitForFinished();
            deliver(first);
        }
    }
    startOver_ = true;
    emit startOver();
}

// On the attempt's own thread: the toolkit's connect is reached only once the bus has answered,
// since it waits without end for one that does not. A local connect to a daemon whose backlog is
// full cannot be stopped: the thread then ends with the process.
void BusLink::run(const std::shared_ptr<Attempt>& attempt, const QString& address, const QString& name) {
    const ProbeResult probe = probeBus(address.toStdString(), attempt->stop);
    QDBusConnection connection{QString()};
    if (probe == ProbeResult::answered || probe == ProbeResult::unsupported) {
        {
            std::lock_guard<std::mutex> lock(attempt->mutex);
            if (!attempt->link) return;
        }
        connection = QDBusConnection::connectToBus(address, name);
        if (!connection.isConnected()) {
            QDBusConnection::disconnectFromBus(name);
            connection = QDBusConnection(QString());
        }
    }
    std::lock_guard<std::mutex> lock(attempt->mutex);
    attempt->finished = true;
    if (attempt->link) {
        attempt->connection = connection;
        BusLink* link = attempt->link;
        QMetaObject::invokeMethod(link, [link] { link->finish(true); }, Qt::QueuedConnection);
    } else if (connection.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
    }
    attempt->done.notify_all();
}

}  // namespace sys::live
