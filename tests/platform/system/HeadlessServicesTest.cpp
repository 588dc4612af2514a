// Notification centres, scripted power sources, Low Power Mode, local time, login item and the
// captured output.
#include <gtest/gtest.h>

#include <thread>

#include "platform/system/headless/HeadlessSystem.h"

namespace {

TEST(NotificationCenter, ObserversOfANameGetItsPostsInOrderUntilTheirHandleGoes) {
    sys::NotificationCenter center;
    std::vector<std::string> got;
    {
        // Observers may take the Notification or nothing at all; this one takes it so it can read
        // the posted name.
        rx::Cancellable a = center.addObserver("one", [&](const sys::Notification& n) { got.push_back("a:" + n.name); });
        rx::Cancellable b = center.addObserver("one", [&] { got.push_back("b"); });
        rx::Cancellable other = center.addObserver("two", [&] { got.push_back("two"); });
        center.post("one");
        // A post with no observers does nothing.
        center.post("unobserved");
        EXPECT_EQ(center.observerCount("one"), 2u);
    }
    // The three handles left scope at the brace above, which removed their observers, so this post
    // reaches nobody.
    center.post("one");
    EXPECT_EQ(got, (std::vector<std::string>{"a:one", "b"}));
    EXPECT_EQ(center.observerCount("one"), 0u);
}

TEST(NotificationCenter, APostFromAnotherThreadIsDeliveredOnThatThread) {
    sys::NotificationCenter center;
    std::thread::id deliveredOn;
    rx::Cancellable c = center.addObserver("n", [&] { deliveredOn = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        center.post("n");
    });
    t.join();
    // Delivery happens synchronously on the posting thread and is not handed to another queue.
    EXPECT_EQ(deliveredOn, poster);
}

TEST(HeadlessSystem, TheThreeCentresAreSeparate) {
    sys::HeadlessSystem system;
    int wakes = 0, locks = 0;
    rx::Cancellable w = system.workspaceCenter().addObserver(sys::notifications::WORKSPACE_DID_WAKE, [&] { ++wakes; });
    rx::Cancellable l = system.distributedCenter().addObserver(sys::notifications::SCREEN_IS_LOCKED, [&] { ++locks; });
    // Posting the wake name on the default centre does not reach the workspace observer, because
    // the centres keep separate observers.
    system.defaultCenter().post(sys::notifications::WORKSPACE_DID_WAKE);
    system.wake();
    system.lockScreen();
    // Each lock posts again, so two locks give two calls.
    system.lockScreen();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(locks, 2);
}

TEST(HeadlessPowerSources, ScriptedTypeNotificationAndRefusal) {
    sys::HeadlessPowerSources sources;
    // A fresh set of sources reports AC power.
    EXPECT_EQ(sources.providingPowerSourceType(), sys::AC_POWER);
    int calls = 0;
    std::optional<rx::Cancellable> reg = sources.createLimitedPowerNotification([&] { ++calls; });
    ASSERT_TRUE(reg.has_value());
    sources.switchTo(sys::BATTERY_POWER);
    EXPECT_EQ(sources.providingPowerSourceType(), sys::BATTERY_POWER);
    sources.postChange();  // no real change still notifies
    // One call comes from switchTo and one from postChange.
    EXPECT_EQ(calls, 2);
    reg.reset();
    sources.postChange();
    EXPECT_EQ(calls, 2);
    // Resetting the optional destroyed the handle, which removed the registration.
    EXPECT_EQ(sources.registrationCount(), 0u);

    sources.setRefusesNotification(true);
    // With refusal scripted, creating a notification returns no handle.
    EXPECT_FALSE(sources.createLimitedPowerNotification([] {}).has_value());
    sources.setProvidingType(std::nullopt);
    EXPECT_FALSE(sources.providingPowerSourceType().has_value());
}

TEST(HeadlessPowerSources, ACallbackThatEndsAnotherRegistrationStopsItsDelivery) {
    sys::HeadlessPowerSources sources;
    std::optional<rx::Cancellable> second;
    int secondCalls = 0;
    // The first callback destroys the second handle before its turn, so the second callback is
    // never called.
    auto first = sources.createLimitedPowerNotification([&] { second.reset(); });
    second = sources.createLimitedPowerNotification([&] { ++secondCalls; });
    sources.postChange();
    EXPECT_EQ(secondCalls, 0);
}

TEST(HeadlessPowerSources, SourcesListIsScripted) {
    sys::HeadlessPowerSources sources;
    ASSERT_TRUE(sources.copyPowerSourcesList().has_value());
    // By default the list is present but empty, which is distinct from an absent list.
    EXPECT_TRUE(sources.copyPowerSourcesList()->empty());
    // List entries may be missing. battery(45, 90) puts 90 under MAX_CAPACITY_KEY as a 64-bit
    // integer.
    sources.setSources(sys::PowerSourceList{std::nullopt, sys::HeadlessPowerSources::battery(45, 90)});
    auto list = sources.copyPowerSourcesList();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_FALSE((*list)[0].has_value());
    EXPECT_EQ(std::get<std::int64_t>((*list)[1]->at(sys::MAX_CAPACITY_KEY)), 90);
    // Passing nullopt makes the list itself absent.
    sources.setSources(std::nullopt);
    EXPECT_FALSE(sources.copyPowerSourcesList().has_value());
}

TEST(HeadlessProcessInfo, LowPowerModePostsOnThePostingThread) {
    sys::HeadlessSystem system;
    std::vector<bool> seen;
    std::thread::id on;
    rx::Cancellable c = system.defaultCenter().addObserver(sys::notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE, [&] {
        // The observer reads the mode during the post, so each entry shows the value that was just
        // set.
        seen.push_back(system.processInfo().isLowPowerModeEnabled());
        on = std::this_thread::get_id();
    });
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        // This change posts its notification on the worker thread, inside the call.
        system.processInfo().setLowPowerModeEnabled(true);
    });
    t.join();
    system.processInfo().setLowPowerModeEnabled(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_NE(on, worker);  // the last post came from this thread
}

TEST(LocalTime, CalendarFormAndTheVirtualClock) {
    struct Case {
        std::int64_t epoch;
        int offset;
        const char* text;
        int weekday;
    };
    // Weekdays count from Sunday as 1, since epoch 0 fell on a Thursday and gives 5. Offsets are
    // seconds east of UTC: -5 * 3600 prints -0500, and 5 * 3600 + 1800 = 19800 s prints +0530,
    // moving 05:49:29 to 11:19:29. Epoch -1 lands on the previous day, so negative times round
    // down.
    const Case cases[] = {
        {0, 0, "1970-01-01 00:00:00 +0000", 5},
        {951782400, 0, "2000-02-29 00:00:00 +0000", 3},
        {1797400169, 0, "2026-12-16 05:49:29 +0000", 4},
        {1797400169, -5 * 3600, "2026-12-16 00:49:29 -0500", 4},
        {-1, 0, "1969-12-31 23:59:59 +0000", 4},
        {1797400169, 5 * 3600 + 1800, "2026-12-16 11:19:29 +0530", 4},
    };
    for (const Case& c : cases) {
        sys::LocalTime t = sys::localTimeFrom(c.epoch, 0, c.offset);
        EXPECT_EQ(t.toString(), c.text);
        EXPECT_EQ(t.weekday, c.weekday) << c.text;
    }

    sys::HeadlessSystem system;
    // The last argument is the offset in seconds, and 3600 prints as +0100.
    system.localClock().set(2026, 12, 16, 9, 4, 59, 3600);
    EXPECT_EQ(system.localClock().now().toString(), "2026-12-16 09:04:59 +0100");
    // Advancing the system also moves the local clock. 09:04:59 plus 1.5 s is 09:05:00 with half a
    // second left over as 500'000'000 ns, and the text form leaves that part out.
    system.advance(1.5);
    sys::LocalTime later = system.localClock().now();
    EXPECT_EQ(later.toString(), "2026-12-16 09:05:00 +0100");
    EXPECT_EQ(later.nanosecond, 500'000'000);
}

TEST(HeadlessLoginItem, RegisterUnregisterAndScriptedFailureKeepsTheStatus) {
    sys::HeadlessLoginItem item;
    EXPECT_EQ(item.status(), sys::LoginItemStatus::notRegistered);
    item.registerItem();
    EXPECT_EQ(item.status(), sys::LoginItemStatus::enabled);
    // failNext makes only the next call throw, with this message.
    item.failNext("no permission");
    try {
        item.unregisterItem();
        FAIL() << "unregister should fail";
    } catch (const sys::LoginItemError& e) {
        EXPECT_STREQ(e.what(), "no permission");
    }
    // The failed unregister leaves the status as enabled.
    EXPECT_EQ(item.status(), sys::LoginItemStatus::enabled);
    item.unregisterItem();
    EXPECT_EQ(item.status(), sys::LoginItemStatus::notRegistered);
    // The failed call is still recorded, so unregister appears twice.
    EXPECT_EQ(item.calls(), (std::vector<std::string>{"register", "unregister", "unregister"}));
}

TEST(BundleInfo, ValuesIdentifierAndStringsFallBackToTheKey) {
    sys::BundleInfo bundle;
    EXPECT_FALSE(bundle.infoValue(sys::BUNDLE_NAME_KEY).has_value());
    bundle.setInfoValue(sys::BUNDLE_NAME_KEY, "Veltora 3D");
    EXPECT_EQ(bundle.infoValue(sys::BUNDLE_NAME_KEY), "Veltora 3D");
    // Setting nullopt removes the value rather than storing an empty one.
    bundle.setInfoValue(sys::BUNDLE_NAME_KEY, std::nullopt);
    EXPECT_FALSE(bundle.infoValue(sys::BUNDLE_NAME_KEY).has_value());
    // With no translation set, the key itself is returned.
    EXPECT_EQ(bundle.localizedString("Settings\u2026"), "Settings\u2026");
    bundle.setLocalizedString("Quit", "Beenden");
    EXPECT_EQ(bundle.localizedString("Quit"), "Beenden");
    bundle.setBundleIdentifier("org.example.wallpaper");
    EXPECT_EQ(bundle.bundleIdentifier(), "org.example.wallpaper");
}

TEST(System, PrintLineGoesToTheInstalledSystemsSinkAndScopesNest) {
    sys::HeadlessSystem outer;
    sys::HeadlessSystem inner;
    {
        sys::ScopedSystem a(outer);
        // printLine writes to the standard output of the system installed by the innermost live
        // scope.
        sys::printLine("first");
        {
            sys::ScopedSystem b(inner);
            sys::printLine("second");
        }
        // Ending the inner scope reinstalled outer.
        sys::printLine("third");
    }
    EXPECT_EQ(outer.standardOutput().lines(), (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(inner.standardOutput().lines(), (std::vector<std::string>{"second"}));
    // After both scopes end, outer is no longer the current system.
    EXPECT_NE(&sys::current(), &outer);
}

}  // namespace
