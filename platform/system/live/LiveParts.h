// Internal to the live system: the Qt main queue and the D-Bus adapters. Included by live .cpp
// files only.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/system/System.h"

namespace sys::live {

// Says `text` on standard error the first time `key` is said in this process.
void sayOnce(const std::string& key, const std::string& text);

class LiveMainQueue final : public MainQueue {
public:
    LiveMainQueue();
    ~LiveMainQueue() override;
    void async(std::function<void()> block) override;
    void asyncAfter(double seconds, std::function<void()> block) override;
    std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, std::function<void(Timer&)> block) override;
    bool isMainThread() const override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The adapters follow their service's name owner: they attach when it appears (at start or later,
// as services often start after a session's applications) and detach when it vanishes. Each is on
// a BusLink of its own, so that a bus that restarts is followed again.
class BusLink;

// Power sources from UPower on the system bus.
class UPowerSources final : public QObject, public PowerSources {
    Q_OBJECT
public:
    UPowerSources();
    std::optional<std::string> providingPowerSourceType() override;
    std::optional<rx::Cancellable> createLimitedPowerNotification(std::function<void()> callback) override;
    std::optional<PowerSourceList> copyPowerSourcesList() override;

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onDeviceListChanged(const QDBusObjectPath& path);

private:
    bool available();
    void notifyAll();
    std::vector<QString> devicePaths();
    void watch();
    void attach();
    void detach();

    BusLink* link_ = nullptr;
    bool busConnected_ = false;
    bool attached_ = false;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::shared_ptr<std::vector<std::pair<std::uint64_t, std::function<void()>>>> callbacks_ =
        std::make_shared<std::vector<std::pair<std::uint64_t, std::function<void()>>>>();
    std::uint64_t nextId_ = 0;
};

// Low Power Mode from power-profiles-daemon's ActiveProfile.
class PowerProfilesInfo final : public QObject, public ProcessInfo {
    Q_OBJECT
public:
    explicit PowerProfilesInfo(NotificationCenter& center);
    bool isLowPowerModeEnabled() const override { return enabled_.load(); }

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void watch();
    void attach(const QString& service);
    void detach();
    void store(const QVariant& profile);
    BusLink* link_ = nullptr;
    NotificationCenter& center_;
    std::atomic<bool> enabled_{false};
    QString interface_;  // the service attached to, or empty
    QString path_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

// A connection of its own to the session or system bus that comes back after the bus daemon
// restarts: the toolkit's default connection is made once and stays dead. Checked every second;
// while the bus is away it is tried again each time, and `connected` tells the owner to add its
// matches to the new connection.
class BusLink final : public QObject {
    Q_OBJECT
public:
    BusLink(QDBusConnection::BusType type, QString name, QObject* parent);
    ~BusLink() override;
    QDBusConnection connection() const { return connection_; }
    bool isConnected() const { return up_; }

signals:
    void connected();
    void lost();

private:
    void check();
    QDBusConnection::BusType type_;
    QString name_;
    QDBusConnection connection_;
    bool up_ = false;
};

// Lock and unlock (screen saver ActiveChanged on the session bus, logind LockedHint) posted on the
// distributed centre; wake (logind PrepareForSleep(false)) on the workspace centre. A source that
// vanishes (the screen saver that said locked, logind, or either bus) no longer holds the screen
// locked: with no other source saying locked, the unlock is posted. A bus that comes back is
// followed again.
class SessionWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    SessionWatcher(NotificationCenter& distributed, NotificationCenter& workspace);

private slots:
    void onScreenSaverActiveChanged(bool active);
    void onSessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onPrepareForSleep(bool start);

private:
    enum Source { SCREEN_SAVER, LOGIND, SOURCE_COUNT };
    void attachScreenSaver();
    void watchLogind(bool atStart);
    void attachLogind(bool atStart);
    void detachLogind();
    void report(Source source, bool locked);
    void sourceGone(Source source);
    void postLocked(bool locked);
    NotificationCenter& distributed_;
    NotificationCenter& workspace_;
    BusLink* session_ = nullptr;
    BusLink* system_ = nullptr;
    bool locked_ = false;
    bool sourceLocked_[SOURCE_COUNT] = {false, false};  // what each source said last
    bool logindAttached_ = false;
    QString sessionPath_;  // the logind session watched, or empty
    QDBusServiceWatcher* logindWatcher_ = nullptr;
    QDBusServiceWatcher* screenSaverWatcher_ = nullptr;  // the sender of the last ActiveChanged(true)
};

}  // namespace sys::live
