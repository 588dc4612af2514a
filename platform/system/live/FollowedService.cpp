#include "platform/system/live/FollowedService.h"

#include "platform/system/live/LiveParts.h"

namespace sys::live {

FollowedService::FollowedService(BusLink& link, QStringList names, Lines lines, QObject* parent)
    : QObject(parent), link_(link), names_(std::move(names)), lines_(std::move(lines)) {
    connect(&link_, &BusLink::connected, this, [this] { watch(false); });
    connect(&link_, &BusLink::lost, this, [this] {
        delete watcher_;
        watcher_ = nullptr;
        if (current_.isEmpty()) return;
        const QString gone = std::exchange(current_, QString());
        emit vanished(gone);
    });
}

void FollowedService::start() {
    if (link_.isConnected()) {
        watch(true);
    } else if (link_.isMissing() && !lines_.noBus.empty()) {
        sayOnce(lines_.noBus);
    }
}

void FollowedService::follow(QStringList names) {
    names_ = std::move(names);
    current_.clear();
    if (!watcher_) return;
    // Watched before it is asked for, so that a name that goes in between is seen going.
    watcher_->setWatchedServices(names_);
    current_ = firstAvailable();
}

void FollowedService::watch(bool atStart) {
    delete watcher_;
    current_.clear();
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(link_.connection());
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher_->setWatchedServices(names_);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& owner) { ownerChanged(name, owner); });
    if (names_.isEmpty()) return;
    current_ = firstAvailable();
    if (!current_.isEmpty()) {
        emit appeared(current_, atStart);
    } else if (!lines_.absent.empty()) {
        sayOnce(lines_.absent);
    }
}

void FollowedService::ownerChanged(const QString& name, const QString& owner) {
    if (!current_.isEmpty() && name != current_) return;
    if (name == current_) {
        // Gone, or taken over by another process whose state is new.
        current_.clear();
        emit vanished(name);
        if (owner.isEmpty()) {
            current_ = firstAvailable(name);
            if (!current_.isEmpty()) emit appeared(current_, false);
            return;
        }
    }
    if (owner.isEmpty()) return;
    current_ = name;
    emit appeared(name, false);
}

QString FollowedService::firstAvailable(const QString& except) const {
    for (const QString& name : names_) {
        if (name != except && link_.hasService(name)) return name;
    }
    return {};
}

}  // namespace sys::live
