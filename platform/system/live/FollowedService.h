// A service on a bus link followed by its bus name's owner, so that one that starts after the
// application (as services often do at login), stops or restarts is taken up and let go.
// - Several names for one service are taken in order of preference; the first one owned (or
//   startable on demand) is followed, and when it goes, the next one there.
// - Which names are there is asked of the bus without waiting: the owner changes are watched
//   before it is asked, and an answer overtaken by one is dropped.
// - A link that is lost is a vanish; one that connects again is looked at afresh.
// - `follow` changes the names quietly: only what the bus does is signalled, and a name found
//   gone when it is asked about.
#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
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
    // Follows these names from now on; a follow of names none of which is on the bus when it is
    // asked ends in `vanished` (with an empty name).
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
    // Asks which name is there and follows the first, but `except`; `then` runs with it (empty:
    // none) unless an owner change or another question came first.
    void resolve(const QString& except, std::function<void(const QString&)> then);
    void ask();
    BusLink& link_;
    QStringList names_;
    Lines lines_;
    QString current_;
    // The question whose answer is awaited, and what is done with it.
    std::uint64_t question_ = 0;
    QString except_;
    std::function<void(const QString&)> then_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

}  // namespace sys::live
