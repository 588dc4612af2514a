// Subjects: streams fed by send(). Receivers run synchronously on the sending thread, in the order
// they subscribed. A send delivers to the receivers present when it started; one cancelled during
// the delivery (by itself or another receiver) gets nothing more, and its function is kept alive
// until the delivery that is running it returns. Subjects are identity objects (not copyable);
// publishers made from them share their state and may outlive them.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/rx/Publisher.h"

namespace rx {

namespace detail {

template <class T>
struct SubjectEntry {
    explicit SubjectEntry(std::function<void(const T&)> r) : receiver(std::move(r)) {}
    std::function<void(const T&)> receiver;
    std::atomic<bool> active{true};
};

template <class T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
public:
    using Entry = SubjectEntry<T>;

    std::shared_ptr<Entry> add(std::function<void(const T&)> receiver) {
        auto entry = std::make_shared<Entry>(std::move(receiver));
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
        return entry;
    }

    Cancellable handleFor(const std::shared_ptr<Entry>& entry) {
        std::weak_ptr<SubjectCore> weakCore = this->shared_from_this();
        std::weak_ptr<Entry> weakEntry = entry;
        return Cancellable([weakCore, weakEntry] {
            std::shared_ptr<Entry> e = weakEntry.lock();
            if (!e) return;
            e->active.store(false);
            if (std::shared_ptr<SubjectCore> core = weakCore.lock()) core->remove(e.get());
        });
    }

    void remove(const Entry* entry) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->get() == entry) {
                entries.erase(it);
                return;
            }
        }
    }

    std::vector<std::shared_ptr<Entry>> snapshotLocked() const { return entries; }

    static void deliver(const std::vector<std::shared_ptr<Entry>>& receivers, const T& value) {
        for (const auto& entry : receivers) {
            if (entry->active.load()) entry->receiver(value);
        }
    }

    std::size_t countLocked() const { return entries.size(); }

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
};

template <class T>
struct CurrentValueCore : SubjectCore<T> {
    explicit CurrentValueCore(T initial) : value(std::move(initial)) {}
    T value;
};

// What both subjects offer on top of their publisher(); Derived holds `core_`.
template <class T, class Derived>
class SubjectBase {
public:
    operator Publisher<T>() const { return self().publisher(); }

    template <class F>
    [[nodiscard]] Cancellable sink(F receiver) const {
        return self().publisher().sink(std::move(receiver));
    }

    std::size_t subscriberCount() const {
        std::lock_guard<std::mutex> lock(self().core_->mutex);
        return self().core_->countLocked();
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace detail

// Sends each value to the receivers subscribed at that moment; keeps nothing.
template <class T>
class PassthroughSubject : public detail::SubjectBase<T, PassthroughSubject<T>> {
public:
    PassthroughSubject() : core_(std::make_shared<detail::SubjectCore<T>>()) {}
    PassthroughSubject(const PassthroughSubject&) = delete;
    PassthroughSubject& operator=(const PassthroughSubject&) = delete;

    void send(const T& value) const {
        std::vector<std::shared_ptr<detail::SubjectEntry<T>>> receivers;
        {
            std::lock_guard<std::mutex> lock(core_->mutex);
            receivers = core_->snapshotLocked();
        }
        detail::SubjectCore<T>::deliver(receivers, value);
    }
    template <class U = T, class = std::enable_if_t<std::is_same_v<U, Void>>>
    void send() const {
        send(Void{});
    }

    Publisher<T> publisher() const {
        std::shared_ptr<detail::SubjectCore<T>> core = core_;
        return Publisher<T>([core](std::function<void(const T&)> receiver) {
            return core->handleFor(core->add(std::move(receiver)));
        });
    }
private:
    friend class detail::SubjectBase<T, PassthroughSubject<T>>;
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

// Holds a value; a new subscription receives it at once, then every value sent.
template <class T>
class CurrentValueSubject : public detail::SubjectBase<T, CurrentValueSubject<T>> {
public:
    explicit CurrentValueSubject(T initial) : core_(std::make_shared<detail::CurrentValueCore<T>>(std::move(initial))) {}
    CurrentValueSubject(const CurrentValueSubject&) = delete;
    CurrentValueSubject& operator=(const CurrentValueSubject&) = delete;

    T value() const {
        std::lock_guard<std::mutex> lock(core_->mutex);
        return core_->value;
    }

    // Stores and delivers `value`, also when it equals the held one.
    void send(const T& value) const {
        std::vector<std::shared_ptr<detail::SubjectEntry<T>>> receivers;
        {
            std::lock_guard<std::mutex> lock(core_->mutex);
            core_->value = value;
            receivers = core_->snapshotLocked();
        }
        detail::SubjectCore<T>::deliver(receivers, value);
    }

    Publisher<T> publisher() const {
        std::shared_ptr<detail::CurrentValueCore<T>> core = core_;
        return Publisher<T>([core](std::function<void(const T&)> receiver) {
            auto entry = core->add(std::move(receiver));
            Cancellable handle = core->handleFor(entry);
            T current = [&] {
                std::lock_guard<std::mutex> lock(core->mutex);
                return core->value;
            }();
            entry->receiver(current);
            return handle;
        });
    }
private:
    friend class detail::SubjectBase<T, CurrentValueSubject<T>>;
    std::shared_ptr<detail::CurrentValueCore<T>> core_;
};

}  // namespace rx
