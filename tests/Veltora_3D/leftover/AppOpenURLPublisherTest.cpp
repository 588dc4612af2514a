/*
 * Checks the URL event publisher. Its handler is registered with the shared event manager only
 * while at least one subscription object is alive. Every live, uncancelled subscriber receives
 * each URL that parses, and a subscriber may drop its own subscription inside the callback. The
 * helpers installedHandler and sendGetURL talk to the shared manager directly, using the
 * publisher's event class and ID.
 */
#include "Veltora_3D/leftover/AppOpenURLPublisher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

using Publisher = AppOpenURLPublisher;

standin::AppleEventHandler* installedHandler() {
    return standin::AppleEventManager::shared().handler(Publisher::GET_URL_EVENT_CLASS, Publisher::GET_URL_EVENT_ID);
}

bool sendGetURL(std::optional<std::string> text) {
    standin::AppleEventDescriptor event{Publisher::GET_URL_EVENT_CLASS, Publisher::GET_URL_EVENT_ID, {}};
    // A nullopt text leaves out the direct-object parameter, so the event carries no URL at all.
    if (text) event.parameters[standin::KEY_DIRECT_OBJECT] = *text;
    // The result is false when no handler is installed, and true whenever one is, even when the
    // URL is dropped.
    return standin::AppleEventManager::shared().dispatch(event);
}

TEST(AppOpenURLPublisherTest, IsTheEventHandlerOnlyWhileSomeoneListens) {
    EXPECT_EQ(Publisher::GET_URL_EVENT_CLASS, 0x4755524Cu);
    ASSERT_EQ(installedHandler(), nullptr);
    Publisher publisher;
    auto first = publisher.subscribe([](const standin::URLComponents&) {});
    EXPECT_EQ(installedHandler(), &Publisher::EventManager::shared());
    auto second = publisher.subscribe([](const standin::URLComponents&) {});
    EXPECT_NE(first->id, second->id);
    first.reset();
    // Releasing one of two subscriptions keeps the handler; only releasing the last one removes
    // it.
    EXPECT_NE(installedHandler(), nullptr);
    second.reset();
    EXPECT_EQ(installedHandler(), nullptr);
    EXPECT_FALSE(sendGetURL("veltora://x"));
}

TEST(AppOpenURLPublisherTest, DeliversParsedURLsToLiveSubscribersAndIgnoresTheRest) {
    Publisher publisher;
    std::vector<std::string> a, b;
    auto first = publisher.subscribe([&](const standin::URLComponents& url) { a.push_back(url.string()); });
    auto second = publisher.subscribe([&](const standin::URLComponents& url) { b.push_back(url.string()); });

    EXPECT_TRUE(sendGetURL("veltora://open?scene=arctic"));
    EXPECT_TRUE(sendGetURL(std::nullopt));
    // A missing, unparseable or empty text is still handled (true), but it reaches no subscriber.
    EXPECT_TRUE(sendGetURL("not a url"));
    EXPECT_TRUE(sendGetURL(""));
    EXPECT_EQ(a, std::vector<std::string>{"veltora://open?scene=arctic"});
    EXPECT_EQ(b, a);

    // Cancelling stops delivery, but the handler stays until the shared pointer is released.
    first->cancel();
    EXPECT_TRUE(sendGetURL("veltora://second"));
    EXPECT_EQ(a.size(), 1u) << "a cancelled subscription delivers nothing";
    EXPECT_EQ(b.back(), "veltora://second");
    EXPECT_NE(installedHandler(), nullptr) << "cancelling keeps the handler until the subscription is released";
}

TEST(AppOpenURLPublisherTest, ASubscriberMayReleaseItsOwnSubscriptionWhileReceiving) {
    Publisher publisher;
    std::shared_ptr<Publisher::InternalSubscription> self;
    int received = 0;
    self = publisher.subscribe([&](const standin::URLComponents&) {
        ++received;
        // This releases the only subscription during dispatch; the handler must then be gone after
        // exactly one delivery.
        self.reset();
    });
    EXPECT_TRUE(sendGetURL("veltora://once"));
    EXPECT_EQ(received, 1);
    EXPECT_EQ(installedHandler(), nullptr);
}

}  // namespace
}  // namespace app
