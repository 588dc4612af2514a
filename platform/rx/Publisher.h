// Value streams that never fail or end, delivered synchronously on the sending thread.
// A Publisher<T> is a cheap, copyable description of how to subscribe: each sink() makes a new
// subscription whose lifetime is its returned Cancellable. Operators (map, merge, receiveOn) build
// new descriptions on top of old ones; nothing is sent until someone sinks.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rx/Cancellable.h"
#include "platform/rx/Scheduler.h"

namespace rx {

// The value of an event that carries none (a notification, a change announcement).
struct Void {
    bool operator==(const Void&) const = default;
};

template <class T>
class Publisher;

namespace detail {

// Lets a receiver of an event stream ignore the value: f(v) when that compiles, else f().
template <class T, class F>
std::function<void(const T&)> adaptReceiver(F f) {
    if constexpr (std::is_invocable_v<F&, const T&>) {
        return std::function<void(const T&)>(std::move(f));
    } else {
        static_assert(std::is_invocable_v<F&>, "a receiver takes the value (const T&) or nothing");
        return [f = std::move(f)](const T&) mutable { f(); };
    }
}

template <class T>
struct IsPublisher : std::false_type {};
template <class T>
struct IsPublisher<Publisher<T>> : std::true_type {};

}  // namespace detail

template <class T>
class Publisher {
public:
    using Output = T;
    using Receiver = std::function<void(const T&)>;
    using SubscribeFn = std::function<Cancellable(Receiver)>;

    // A stream that never sends.
    Publisher() : subscribe_([](Receiver) { return Cancellable(); }) {}
    explicit Publisher(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}

    // `receiver` takes const T& (or nothing); it runs until the returned handle is cancelled or
    // destroyed, so a discarded handle ends the subscription at once.
    template <class F>
    [[nodiscard]] Cancellable sink(F receiver) const {
        return subscribe_(detail::adaptReceiver<T>(std::move(receiver)));
    }

    // Reaches `object` through a weak reference: the subscription never keeps it alive, and values
    // that arrive after it is gone are dropped. `receiver` takes (Obj&, const T&) or (Obj&).
    template <class Obj, class F>
    [[nodiscard]] Cancellable sinkWeak(std::weak_ptr<Obj> object, F receiver) const {
        return sink([object = std::move(object), receiver = std::move(receiver)](const T& value) mutable {
            if (std::shared_ptr<Obj> strong = object.lock()) {
                if constexpr (std::is_invocable_v<F&, Obj&, const T&>) {
                    receiver(*strong, value);
                } else {
                    receiver(*strong);
                }
            }
        });
    }

    // Each value passed through `transform`, in order.
    template <class F>
    auto map(F transform) const {
        using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
        SubscribeFn upstream = subscribe_;
        return Publisher<U>([upstream, transform](std::function<void(const U&)> receiver) mutable {
            return upstream([transform, receiver = std::move(receiver)](const T& value) mutable {
                receiver(transform(value));
            });
        });
    }

    // Each value handed to `scheduler` and delivered from there. A value still queued when the
    // subscription is cancelled is not delivered. The scheduler must outlive the subscription.
    Publisher<T> receiveOn(Scheduler& scheduler) const { return receiveOnImpl(subscribe_, [&scheduler] { return &scheduler; }); }

    // receiveOn(mainScheduler()), the scheduler looked up when a subscription is made.
    Publisher<T> receiveOnMain() const { return receiveOnImpl(subscribe_, [] { return &mainScheduler(); }); }

private:
    template <class GetScheduler>
    static Publisher<T> receiveOnImpl(SubscribeFn upstream, GetScheduler getScheduler) {
        return Publisher<T>([upstream, getScheduler](Receiver receiver) {
            Scheduler* scheduler = getScheduler();
            auto alive = std::make_shared<std::atomic<bool>>(true);
            auto shared = std::make_shared<Receiver>(std::move(receiver));
            auto up = std::make_shared<Cancellable>(upstream([scheduler, alive, shared](const T& value) {
                scheduler->schedule([alive, shared, value] {
                    if (alive->load()) (*shared)(value);
                });
            }));
            return Cancellable([alive, up] {
                alive->store(false);
                up->cancel();
            });
        });
    }

    SubscribeFn subscribe_;
};

// Free forms of the operators, for reading like the streams they build.
template <class T, class F>
auto map(const Publisher<T>& source, F transform) {
    return source.map(std::move(transform));
}

template <class T>
Publisher<T> receiveOn(const Publisher<T>& source, Scheduler& scheduler) {
    return source.receiveOn(scheduler);
}

template <class T>
Publisher<T> receiveOnMain(const Publisher<T>& source) {
    return source.receiveOnMain();
}

// One stream of every value of every source, in the order they are sent; subscribing subscribes
// to the sources in the order given.
template <class T>
Publisher<T> merge(std::vector<Publisher<T>> sources) {
    return Publisher<T>([sources = std::move(sources)](std::function<void(const T&)> receiver) {
        auto shared = std::make_shared<std::function<void(const T&)>>(std::move(receiver));
        auto handles = std::make_shared<CancellableSet>();
        for (const Publisher<T>& source : sources) {
            handles->insert(source.sink([shared](const T& value) { (*shared)(value); }));
        }
        return Cancellable([handles] { handles->cancelAll(); });
    });
}

template <class T, class... More>
Publisher<T> merge(const Publisher<T>& first, const More&... more) {
    static_assert((std::is_convertible_v<const More&, Publisher<T>> && ...), "merge takes streams of one type");
    return merge(std::vector<Publisher<T>>{first, Publisher<T>(more)...});
}

}  // namespace rx
