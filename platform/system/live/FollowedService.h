// A service on a bus link followed by its bus name's owner, so that one that starts after the
// application (as services often do at login), stops or restarts is taken up and let go.
// - Several names for one service are taken in order of preference; the first one owned (or
//   startable on demand) is followed, and when it goes, the next one there.
// - A link that is lost is a vanish; one that connects again is looked at afresh.
// - `follow` changes the names quietly: only what the bus does is signalled.
#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

#include "platform/system/live/BusLink.h"

namespace sys::live {

class FollowedService final : public QObject {
    Q_OBJECT
public:
    // What is said once on standard error when the bus is missing at start, and when it is there
    // without the service; empty: nothing.
    struct Lines {
        std::string noBus;
        std::string absent;
    };
    FollowedService(BusLink& link, QStringList names, Lines lines, QObject* parent = nullptr);

    // Looks at the bus for the first time: call once the signals are connected.
    void start();
    // Follows these names from now on; current() tells whether one of them is there.
    void follow(QStringList names);
    // The name followed now, or empty.
    const QString& current() const { return current_; }
    BusLink& link() const { return link_; }

signals:
    // `atStart`: found by start(), so its state is where the application begins.
    void appeared(const QString& name, bool atStart);
    void vanished(const QString& name);

private:
    void watch(bool atStart);
    void ownerChanged(const QString& name, const QString& owner);
    QString firstAvailable(const QString& except = {}) const;
    BusLink& link_;
    QStringList names_;
    Lines lines_;
    QString current_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

}  // namespace sys::live
