// The URLs the application is asked to open through the get-URL Apple event, as an event stream.
// One event manager serves every subscription: it is the Apple-event handler only while it has
// handlers, and calls them outside its lock so that a handler may subscribe or unsubscribe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "Veltora_3D/leftover/StandIns.h"
#include "Veltora_3D/leftover/URL.h"

namespace app {

class AppOpenURLPublisher {
public:
    using Subscriber = std::function<void(const standin::URLComponents&)>;
    using Handler = std::function<void(const standin::URLComponents&)>;

    static constexpr standin::FourCharCode GET_URL_EVENT_CLASS = standin::fourCharCode("GURL");
    static constexpr standin::FourCharCode GET_URL_EVENT_ID = standin::fourCharCode("GURL");

    class EventManager : public standin::AppleEventHandler {
    public:
        static EventManager& shared();

        standin::UUID addHandler(Handler handler);
        void removeHandler(const standin::UUID& id);

        // Calls every handler with the direct object's text parsed as URL components; an event
        // without that text, or with one that does not parse, is ignored.
        void handleEvent(const standin::AppleEventDescriptor& event, standin::AppleEventDescriptor& replyEvent) override;

    private:
        explicit EventManager(standin::AppleEventManager& appleEvents) : appleEvents_(appleEvents) {}

        standin::AppleEventManager& appleEvents_;
        std::mutex mutex_;
        std::map<standin::UUID, Handler> handlers_;
    };

    // Delivers to its subscriber while it exists and is not cancelled; releasing it removes its
    // handler.
    class InternalSubscription {
    public:
        static std::shared_ptr<InternalSubscription> make(Subscriber subscriber);
        ~InternalSubscription();
        InternalSubscription(const InternalSubscription&) = delete;
        InternalSubscription& operator=(const InternalSubscription&) = delete;

        void cancel();

        std::optional<standin::UUID> id;

    private:
        explicit InternalSubscription(Subscriber subscriber) : subscriber_(std::move(subscriber)) {}
        void deliver(const standin::URLComponents& components);

        std::mutex mutex_;
        Subscriber subscriber_;
    };

    // The subscription is the subscriber's handle: keep it to keep receiving.
    std::shared_ptr<InternalSubscription> subscribe(Subscriber subscriber) const {
        return InternalSubscription::make(std::move(subscriber));
    }
};

}  // namespace app
