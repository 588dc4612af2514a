// Streams: order of delivery, lifetimes of subscriptions, operators and schedulers.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rx/Rx.h"

namespace {

using rx::Cancellable;
using rx::CancellableSet;
using rx::CurrentValueSubject;
using rx::PassthroughSubject;
using rx::Publisher;
using rx::Void;

// Each send walks every receiver in the order they subscribed before the next send starts, so the
// log interleaves by value rather than grouping by receiver.
TEST(RxSubjects, ReceiversRunInSubscriptionOrderForEachValue) {
    PassthroughSubject<int> subject;
    std::vector<std::string> log;
    Cancellable a = subject.sink([&](int v) { log.push_back("a" + std::to_string(v)); });
    Cancellable b = subject.sink([&](int v) { log.push_back("b" + std::to_string(v)); });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
}

TEST(RxSubjects, PassthroughKeepsNothingForLateSubscribers) {
    PassthroughSubject<int> subject;
    // With no receivers yet, this value is dropped; a passthrough subject holds nothing to replay
    // when a receiver subscribes later.
    subject.send(7);
    std::vector<int> got;
    Cancellable c = subject.sink([&](int v) { got.push_back(v); });
    EXPECT_TRUE(got.empty());
    subject.send(8);
    EXPECT_EQ(got, std::vector<int>{8});
}

TEST(RxSubjects, CurrentValueStartsWithHeldValueAndRepeatsEqualValues) {
    CurrentValueSubject<std::string> subject("first");
    std::vector<std::string> got;
    // Subscribing delivers the held value at once, which is why "first" is the first entry in the
    // expected log.
    Cancellable c = subject.sink([&](const std::string& v) { got.push_back(v); });
    // A value equal to the held one is still delivered, so there is no duplicate suppression.
    subject.send("first");
    subject.send("second");
    EXPECT_EQ(got, (std::vector<std::string>{"first", "first", "second"}));
    EXPECT_EQ(subject.value(), "second");
}

TEST(RxSubjects, ReentrantSendIsDeliveredDepthFirst) {
    PassthroughSubject<int> subject;
    std::vector<int> got;
    Cancellable a = subject.sink([&](int v) {
        got.push_back(v);
        // The nested send runs to completion inside this receiver call, so 2 is logged before
        // send(1) returns.
        if (v == 1) subject.send(2);
    });
    subject.send(1);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST(RxSubjects, SubscriberAddedDuringDeliveryWaitsForTheNextValue) {
    PassthroughSubject<int> subject;
    std::vector<int> late;
    std::optional<Cancellable> lateHandle;
    Cancellable a = subject.sink([&](int) {
        // Only the first delivery subscribes. The new receiver misses value 1 because that
        // delivery had already fixed its set of receivers, and it gets 2.
        if (!lateHandle) lateHandle = subject.sink([&](int v) { late.push_back(v); });
    });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(late, std::vector<int>{2});
}

TEST(RxCancellation, DestroyingOrCancellingTheHandleEndsTheSubscription) {
    PassthroughSubject<int> subject;
    int count = 0;
    {
        Cancellable c = subject.sink([&](int) { ++count; });
        subject.send(1);
        EXPECT_EQ(subject.subscriberCount(), 1u);
    }
    // The handle went out of scope at the closing brace above, which cancelled it, so this send
    // reaches nobody.
    subject.send(2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(subject.subscriberCount(), 0u);

    Cancellable c = subject.sink([&](int) { ++count; });
    c.cancel();
    c.cancel();  // idempotent
    EXPECT_FALSE(c.isActive());
    subject.send(3);
    EXPECT_EQ(count, 1);
}

TEST(RxCancellation, MovedHandleKeepsTheSubscriptionAndAssignmentCancelsTheOldOne) {
    PassthroughSubject<int> subject;
    std::vector<std::string> log;
    Cancellable first = subject.sink([&](int) { log.push_back("first"); });
    // Moving transfers the live subscription, so the first send still logs "first".
    Cancellable moved = std::move(first);
    subject.send(0);
    // Assigning a new subscription into a handle cancels the one it held, so the second send logs
    // only "second".
    moved = subject.sink([&](int) { log.push_back("second"); });
    subject.send(0);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
}

TEST(RxCancellation, ReceiverCancelledDuringDeliveryGetsNothingMore) {
    PassthroughSubject<int> subject;
    std::vector<std::string> log;
    std::optional<Cancellable> second;
    Cancellable first = subject.sink([&](int v) {
        log.push_back("first" + std::to_string(v));
        second.reset();  // destroys the next receiver's handle mid-delivery
    });
    second = subject.sink([&](int v) { log.push_back("second" + std::to_string(v)); });
    subject.send(1);
    subject.send(2);
    // The second receiver never runs, not even for value 1, because the first runs ahead of it and
    // destroys its handle before its turn.
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "first2"}));
}

TEST(RxCancellation, ReceiverMayDestroyItsOwnHandleWhileRunning) {
    PassthroughSubject<int> subject;
    auto holder = std::make_unique<Cancellable>();
    std::string captured = "still alive";
    std::vector<std::string> got;
    *holder = subject.sink([&, captured](int) {
        // Resetting the holder cancels this very subscription while it is running; captured was
        // copied into the closure, so reading it afterwards is valid.
        holder.reset();
        got.push_back(captured);  // the function's captures survive its own cancellation
    });
    subject.send(1);
    subject.send(2);
    // The second send finds the subscription gone, so exactly one entry is logged.
    EXPECT_EQ(got, std::vector<std::string>{"still alive"});
}

TEST(RxCancellation, HandleOutlivingItsSubjectCancelsSafely) {
    Cancellable c;
    {
        PassthroughSubject<int> subject;
        c = subject.sink([](int) {});
    }
    // The subject is already destroyed, so cancelling here must not reach back into it and only
    // marks the handle inactive.
    c.cancel();
    EXPECT_FALSE(c.isActive());
}

TEST(RxCancellation, SetCancelsEverythingInItOnClearOrDestruction) {
    PassthroughSubject<Void> subject;
    int count = 0;
    {
        CancellableSet set;
        // store(set) and insert are two ways to hand a subscription to the set, and both count
        // toward its size.
        subject.sink([&] { ++count; }).store(set);
        set.insert(subject.sink([&] { ++count; }));
        EXPECT_EQ(set.size(), 2u);
        subject.send();
        EXPECT_EQ(count, 2);
    }
    // Destroying the set at the brace cancelled both subscriptions, so the count stays at 2 and
    // the subject has no subscribers left.
    subject.send();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(subject.subscriberCount(), 0u);
}

TEST(RxWeakSink, NeverKeepsTheObjectAndDropsValuesOnceItIsGone) {
    struct Target {
        std::vector<int> got;
    };
    PassthroughSubject<int> subject;
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    // The subscription holds only a weak reference. The function receives the object by reference
    // and is called only while the object still exists.
    Cancellable c = subject.publisher().sinkWeak(std::weak_ptr<Target>(target),
                                                 [](Target& t, int v) { t.got.push_back(v); });
    subject.send(1);
    EXPECT_EQ(target->got, std::vector<int>{1});
    target.reset();
    EXPECT_TRUE(watch.expired());  // the subscription held no strong reference
    subject.send(2);               // and does nothing now
}

TEST(RxWeakSink, ObjectHoldingItsOwnSubscriptionIsReleased) {
    struct Window {
        CancellableSet cancellables;
        int updates = 0;
    };
    PassthroughSubject<Void> events;
    auto window = std::make_shared<Window>();
    // The subscription lives in the object's own set, so a strong reference to the object here
    // would form a cycle that is never freed.
    events.publisher().sinkWeak(std::weak_ptr<Window>(window), [](Window& w) { ++w.updates; }).store(window->cancellables);
    events.send();
    EXPECT_EQ(window->updates, 1);
    std::weak_ptr<Window> watch = window;
    window.reset();
    EXPECT_TRUE(watch.expired());
    // Destroying the object destroyed its set, which cancelled the subscription and removed it
    // from the subject.
    EXPECT_EQ(events.subscriberCount(), 0u);
}

TEST(RxOperators, MapTransformsEveryValueInOrder) {
    CurrentValueSubject<int> subject(1);
    std::vector<std::string> got;
    // The source already holds 1, so the chain yields "10!" during subscription, before send(2)
    // yields "20!".
    Cancellable c = rx::map(subject.publisher(), [](int v) { return std::to_string(v * 10); })
                        .map([](const std::string& s) { return s + "!"; })
                        .sink([&](const std::string& s) { got.push_back(s); });
    subject.send(2);
    EXPECT_EQ(got, (std::vector<std::string>{"10!", "20!"}));
}

TEST(RxOperators, MergeDeliversInSendOrderAndCancelsEverySource) {
    PassthroughSubject<bool> locked;
    PassthroughSubject<bool> unlocked;
    std::vector<bool> got;
    // Each source is mapped to a constant so the merged values show which subject sent them.
    Cancellable c = rx::merge(locked.publisher().map([](bool) { return true; }),
                              unlocked.publisher().map([](bool) { return false; }))
                        .sink([&](bool v) { got.push_back(v); });
    unlocked.send(true);
    locked.send(true);
    unlocked.send(true);
    EXPECT_EQ(got, (std::vector<bool>{false, true, false}));
    // One handle covers the merged subscription, and cancelling it drops the subscriptions on both
    // sources.
    c.cancel();
    EXPECT_EQ(locked.subscriberCount(), 0u);
    EXPECT_EQ(unlocked.subscriberCount(), 0u);
}

TEST(RxOperators, MergeOfCurrentValueSubjectsStartsWithEachInArgumentOrder) {
    CurrentValueSubject<int> a(1);
    CurrentValueSubject<int> b(2);
    std::vector<int> got;
    // b is passed as the subject itself. Each source replays its held value as it is subscribed, a
    // first and then b.
    Cancellable c = rx::merge(a.publisher(), b).sink([&](int v) { got.push_back(v); });
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST(RxOperators, DefaultPublisherNeverSends) {
    // A default-constructed publisher has no source, so its receivers are never called.
    Publisher<int> never;
    bool called = false;
    Cancellable c = never.sink([&](int) { called = true; });
    EXPECT_FALSE(called);
}

TEST(RxSchedulers, ReceiveOnDefersDeliveryToTheSchedulerInOrder) {
    rx::ManualScheduler scheduler;
    PassthroughSubject<int> subject;
    std::vector<int> got;
    Cancellable c = rx::receiveOn(subject.publisher(), scheduler).sink([&](int v) { got.push_back(v); });
    subject.send(1);
    subject.send(2);
    // Sends only queue work on the manual scheduler, and nothing is delivered until it is driven.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(scheduler.pending(), 2u);
    // runAll returns how many queued items it ran, and they run in queueing order.
    EXPECT_EQ(scheduler.runAll(), 2u);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST(RxSchedulers, ValueQueuedBeforeCancellationIsNotDelivered) {
    rx::ManualScheduler scheduler;
    PassthroughSubject<int> subject;
    int count = 0;
    Cancellable c = subject.publisher().receiveOn(scheduler).sink([&](int) { ++count; });
    subject.send(1);
    // The value is already queued, but the cancelled subscription makes that queued delivery do
    // nothing when it runs.
    c.cancel();
    scheduler.runAll();
    EXPECT_EQ(count, 0);
}

TEST(RxSchedulers, ReceiveOnMainUsesTheRegisteredSchedulerAndNamesItsAbsence) {
    PassthroughSubject<int> subject;
    // The main scheduler is process-wide state; clearing it leaves the subscription below with
    // none to find.
    rx::setMainScheduler(nullptr);
    try {
        Cancellable c = subject.publisher().receiveOnMain().sink([](int) {});
        FAIL() << "subscribing without a main scheduler must fail";
    } catch (const std::logic_error& e) {
        // The error message must name the missing main scheduler.
        EXPECT_NE(std::string(e.what()).find("main scheduler"), std::string::npos);
    }

    rx::ManualScheduler main;
    rx::setMainScheduler(&main);
    int got = 0;
    Cancellable c = rx::receiveOnMain(subject.publisher()).sink([&](int v) { got = v; });
    subject.send(5);
    // Delivery waits on the registered scheduler until runAll drives it.
    EXPECT_EQ(got, 0);
    main.runAll();
    EXPECT_EQ(got, 5);
    c.cancel();
    // main is a local, so it is unregistered before it is destroyed; this leaves no dangling
    // registration for later tests.
    rx::setMainScheduler(nullptr);
}

TEST(RxSchedulers, ValueSentOnAnotherThreadArrivesOnTheSchedulerThread) {
    rx::ManualScheduler scheduler;
    PassthroughSubject<int> subject;
    std::thread::id deliveredOn;
    Cancellable c = subject.publisher().receiveOn(scheduler).sink([&](int) { deliveredOn = std::this_thread::get_id(); });
    // The send on the other thread only queues the value. Delivery happens on whichever thread
    // calls runAll, which here is the test thread.
    std::thread sender([&] { subject.send(1); });
    sender.join();
    scheduler.runAll();
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(RxObservable, PublishedFieldAnnouncesItsOwnerBeforeEachStore) {
    struct Style : rx::ObservableObject {
        // The field is given its owner so that a store can fire the owner's objectWillChange.
        rx::Published<double> opacity{*this, 0.5};
    };
    Style style;
    std::vector<std::string> log;
    Cancellable will = style.objectWillChange.sink([&] { log.push_back("will " + std::to_string(style.opacity.get())); });
    Cancellable values = style.opacity.publisher().sink([&](double v) { log.push_back("value " + std::to_string(v)); });
    style.opacity = 0.75;
    // The value publisher replays 0.5 on subscription. On assignment, the will-change signal fires
    // while get() still reads 0.5, and then 0.75 is published. std::to_string prints doubles with
    // six decimals.
    EXPECT_EQ(log, (std::vector<std::string>{"value 0.500000", "will 0.500000", "value 0.750000"}));
}

}  // namespace
