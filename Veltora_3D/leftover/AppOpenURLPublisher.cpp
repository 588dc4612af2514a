/*
 * Turns get-URL Apple events into calls on subscribers. A process-wide EventManager keeps handlers
 * keyed by random identifiers, registers itself with the Apple-event manager when its first
 * handler arrives and deregisters when the last one leaves. Each InternalSubscription adds a
 * handler that refers to it only weakly, so releasing the subscription stops delivery and its
 * destructor removes the handler, while cancel only drops the subscriber. An event's text is
 * parsed once and handed to a copy of the handler list taken under the lock.
 */
#include "Veltora_3D/leftover/AppOpenURLPublisher.h"

#include <utility>
#include <vector>

namespace app {

AppOpenURLPublisher::EventManager& AppOpenURLPublisher::EventManager::shared() {
    // A function-local static: built once on first call, bound to the shared Apple-event manager
    // for the rest of the process.
    static EventManager manager(standin::AppleEventManager::shared());
    return manager;
}

standin::UUID AppOpenURLPublisher::EventManager::addHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    // Registering only on the empty-to-one step keeps one table entry however many handlers there
    // are.
    if (handlers_.empty()) appleEvents_.setEventHandler(this, GET_URL_EVENT_CLASS, GET_URL_EVENT_ID);
    // An id already in the map would make emplace keep the old handler, so a colliding id is drawn
    // again.
    standin::UUID id = standin::UUID::random();
    while (handlers_.contains(id)) id = standin::UUID::random();
    handlers_.emplace(id, std::move(handler));
    return id;
}

void AppOpenURLPublisher::EventManager::removeHandler(const standin::UUID& id) {
    std::lock_guard lock(mutex_);
    // Requiring exactly one erased entry means an unknown or already removed id never deregisters
    // the manager a second time.
    if (handlers_.erase(id) == 1 && handlers_.empty()) {
        appleEvents_.removeEventHandler(GET_URL_EVENT_CLASS, GET_URL_EVENT_ID);
    }
}

void AppOpenURLPublisher::EventManager::handleEvent(const standin::AppleEventDescriptor& event,
                                                    standin::AppleEventDescriptor&) {
    std::optional<std::string> text = event.stringParameter(standin::KEY_DIRECT_OBJECT);
    if (!text) return;
    std::optional<standin::URLComponents> components = standin::URLComponents::parse(*text);
    if (!components) return;
    // Handlers are copied under the lock and called after it is released, so a handler may add or
    // remove handlers without blocking on the same mutex; one removed meanwhile may still get this
    // event.
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers.reserve(handlers_.size());
        for (const auto& entry : handlers_) handlers.push_back(entry.second);
    }
    for (const Handler& handler : handlers) handler(*components);
}

std::shared_ptr<AppOpenURLPublisher::InternalSubscription> AppOpenURLPublisher::InternalSubscription::make(
    Subscriber subscriber) {
    std::shared_ptr<InternalSubscription> subscription(new InternalSubscription(std::move(subscriber)));
    std::weak_ptr<InternalSubscription> weak = subscription;
    // A strong capture would let the manager keep the subscription alive, so its destructor, and
    // with it the removal, would never run.
    subscription->id = EventManager::shared().addHandler([weak](const standin::URLComponents& components) {
        if (std::shared_ptr<InternalSubscription> alive = weak.lock()) alive->deliver(components);
    });
    return subscription;
}

AppOpenURLPublisher::InternalSubscription::~InternalSubscription() {
    if (id) EventManager::shared().removeHandler(*id);
}

void AppOpenURLPublisher::InternalSubscription::cancel() {
    Subscriber dropped;
    {
        std::lock_guard lock(mutex_);
        // Moving the subscriber into a local lets its destructor run after the lock is released;
        // the explicit null makes sure deliver sees an empty function.
        dropped = std::move(subscriber_);
        subscriber_ = nullptr;
    }
}

void AppOpenURLPublisher::InternalSubscription::deliver(const standin::URLComponents& components) {
    Subscriber subscriber;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so a cancel racing a delivery may still see
        // one last call.
        subscriber = subscriber_;
    }
    if (subscriber) subscriber(components);
}

}  // namespace app
