/*
 * Follows which of several preferred bus names is present and signals appeared and vanished as
 * owners come and go. Owner changes arrive through a watcher built anew on each connect, and
 * presence is asked without blocking with ListNames and ListActivatableNames, both answers being
 * needed before one is taken. question_ numbers each question and is raised by every event that
 * makes an awaited answer stale, so a late answer is dropped; then_ holds what to do with the
 * awaited answer and is cleared the same way.
 */
#include "platform/system/live/FollowedService.h"

#include <memory>
#include <optional>

#include "platform/system/live/LiveParts.h"

namespace sys::live {

FollowedService::FollowedService(BusLink& link, QStringList names, Lines lines, QObject* parent)
    : QObject(parent), link_(link), names_(std::move(names)), lines_(std::move(lines)) {
    connect(&link_, &BusLink::connected, this, [this] { watch(false); });
    // The awaited answer came from a connection that is gone, so it is dropped along with the
    // watcher.
    connect(&link_, &BusLink::lost, this, [this] {
        delete watcher_;
        watcher_ = nullptr;
        then_ = nullptr;
        ++question_;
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
    then_ = nullptr;
    ++question_;
    if (!watcher_) return;
    // Watched before it is asked for, so that a name that goes in between is seen going.
    watcher_->setWatchedServices(names_);
    if (names_.isEmpty()) return;
    // Only the empty outcome is signalled; a name found here is followed without a signal.
    resolve({}, [this](const QString& found) {
        if (found.isEmpty()) emit vanished(found);
    });
}

void FollowedService::watch(bool atStart) {
    delete watcher_;
    current_.clear();
    then_ = nullptr;
    ++question_;
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(link_.connection());
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    watcher_->setWatchedServices(names_);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& name, const QString&, const QString& owner) { ownerChanged(name, owner); });
    if (names_.isEmpty()) return;
    resolve({}, [this, atStart](const QString& found) {
        if (!found.isEmpty()) {
            emit appeared(found, atStart);
        } else if (!lines_.absent.empty()) {
            sayOnce(lines_.absent);
        }
    });
}

void FollowedService::ownerChanged(const QString& name, const QString& owner) {
    // While one name is followed, changes of the others are ignored, even a preferred one
    // appearing.
    if (!current_.isEmpty() && name != current_) return;
    if (name == current_) {
        // Gone, or taken over by another process whose state is new.
        current_.clear();
        emit vanished(name);
        if (owner.isEmpty()) {
            // The name that just went is excluded, so a listing taken before it left cannot pick
            // it again.
            resolve(name, [this](const QString& found) {
                if (!found.isEmpty()) emit appeared(found, false);
            });
            return;
        }
    }
    if (owner.isEmpty()) {
        // An answer on its way may still hold the name that went: it is asked again.
        if (then_) ask();
        return;
    }
    // What the bus says now overtakes an answer still on its way.
    then_ = nullptr;
    ++question_;
    current_ = name;
    emit appeared(name, false);
}

void FollowedService::resolve(const QString& except, std::function<void(const QString&)> then) {
    except_ = except;
    then_ = std::move(then);
    ask();
}

void FollowedService::ask() {
    struct Answers {
        std::optional<QStringList> owned, startable;
    };
    auto answers = std::make_shared<Answers>();
    // Each ask takes a new number; take acts only on the latest, once both answers are in.
    const std::uint64_t question = ++question_;
    auto take = [this, answers, question] {
        if (!answers->owned || !answers->startable || question != question_ || !then_) return;
        for (const QString& name : names_) {
            // A unique name is never started on demand.
            const bool startable = !name.startsWith(QLatin1Char(':')) && answers->startable->contains(name);
            // Example: names {A, B}, A owned and B only activatable, with A excluded: B is chosen.
            if (name != except_ && (answers->owned->contains(name) || startable)) {
                current_ = name;
                break;
            }
        }
        // then_ is cleared before it runs, so a callback that starts another question keeps its
        // own then_.
        std::exchange(then_, nullptr)(current_);
    };
    auto names = [](const std::optional<QDBusMessage>& reply) {
        return reply && !reply->arguments().isEmpty() ? reply->arguments().at(0).toStringList() : QStringList();
    };
    // Both questions go out at once and their answers may come back in either order.
    link_.ask(DBUS, DBUS_PATH, DBUS, QStringLiteral("ListNames"), {}, this, [answers, take, names](const auto& reply) {
        answers->owned = names(reply);
        take();
    });
    link_.ask(DBUS, DBUS_PATH, DBUS, QStringLiteral("ListActivatableNames"), {}, this, [answers, take, names](const auto& reply) {
        answers->startable = names(reply);
        take();
    });
}

}  // namespace sys::live
