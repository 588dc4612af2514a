// The shell's system event sources on a scripted headless system: the power-source stream and its
// refusal, the battery fraction, the process-wide event streams, ObservableValue and delay.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Veltora_3D/shell/Delay.h"
#include "Veltora_3D/shell/ObservableValue.h"
#include "Veltora_3D/shell/PowerSource.h"
#include "Veltora_3D/shell/PowerSourceWatcher.h"
#include "Veltora_3D/shell/QKEvents.h"
#include "platform/system/headless/HeadlessSystem.h"

namespace {

using app::PowerSource;

// The fixture installs the headless system as the current system for the life of each test.
class SystemEventsTest : public ::testing::Test {
protected:
    sys::HeadlessSystem system;
    sys::ScopedSystem scope{system};
};

TEST(PowerSourceFromString, MapsTheThreeTypesAndEverythingElseToExternal) {
    struct Case {
        const char* text;
        PowerSource expected;
    };
    const Case cases[] = {
        {"AC Power", PowerSource::externalUnlimited}, {"UPS Power", PowerSource::externalUPS},
        {"Battery Power", PowerSource::internalBattery}, {"", PowerSource::externalUnlimited},
        {"battery power", PowerSource::externalUnlimited}, {"Battery Power ", PowerSource::externalUnlimited},
    };
    // Only exact texts match. Empty text, different case or a trailing space all map to
    // externalUnlimited.
    for (const Case& c : cases) EXPECT_EQ(app::powerSourceFromString(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(SystemEventsTest, CurrentPowerSourceIsAskedAfreshAndNoTypeCountsAsExternal) {
    system.powerSources().setProvidingType(sys::BATTERY_POWER);
    // Each call asks the system again rather than caching.
    EXPECT_EQ(app::currentPowerSource(), PowerSource::internalBattery);
    system.powerSources().setProvidingType(std::nullopt);
    // With no providing type, the source counts as externalUnlimited.
    EXPECT_EQ(app::currentPowerSource(), PowerSource::externalUnlimited);
}

TEST_F(SystemEventsTest, WatcherStreamStartsWithTheCurrentSourceAndRepeatsOnEveryNotification) {
    system.powerSources().setProvidingType(sys::UPS_POWER);
    std::unique_ptr<app::PowerSourceWatcher> watcher = app::PowerSourceWatcher::create();
    ASSERT_TRUE(watcher);
    // The source changes after create but before the first subscription. The stream then starts
    // with battery, so the subject is seeded on first access, not at create.
    system.powerSources().setProvidingType(sys::BATTERY_POWER);  // the subject is seeded on first access
    std::vector<PowerSource> got;
    rx::Cancellable c = watcher->didChangePublisher().sink([&](PowerSource s) { got.push_back(s); });
    EXPECT_EQ(got, std::vector<PowerSource>{PowerSource::internalBattery});
    // A notification with no change still delivers the current source.
    system.powerSources().postChange();  // no real change: the same source again
    system.powerSources().switchTo(sys::AC_POWER);
    EXPECT_EQ(got, (std::vector<PowerSource>{PowerSource::internalBattery, PowerSource::internalBattery,
                                             PowerSource::externalUnlimited}));
    // The subject keeps the last delivered source.
    EXPECT_EQ(watcher->didChangeSubject().value(), PowerSource::externalUnlimited);
}

TEST_F(SystemEventsTest, NotificationBeforeAnySubscriberCreatesAndSeedsTheSubject) {
    auto watcher = app::PowerSourceWatcher::create();
    // A notification before any subscriber creates the subject and seeds it with battery, so the
    // later subscriber gets battery exactly once.
    system.powerSources().switchTo(sys::BATTERY_POWER);
    std::vector<PowerSource> got;
    rx::Cancellable c = watcher->didChangePublisher().sink([&](PowerSource s) { got.push_back(s); });
    EXPECT_EQ(got, std::vector<PowerSource>{PowerSource::internalBattery});
}

TEST_F(SystemEventsTest, RefusedNotificationGivesNoWatcherAndADestroyedWatcherHearsNothing) {
    system.powerSources().setRefusesNotification(true);
    // A refused notification registration makes create return nullptr.
    EXPECT_EQ(app::PowerSourceWatcher::create(), nullptr);
    system.powerSources().setRefusesNotification(false);
    {
        auto watcher = app::PowerSourceWatcher::create();
        // The watcher holds one registration while it lives, and destroying it unregisters.
        EXPECT_EQ(system.powerSources().registrationCount(), 1u);
    }
    EXPECT_EQ(system.powerSources().registrationCount(), 0u);
    // A change posted after destruction has no registration left to reach.
    system.powerSources().postChange();
}

TEST_F(SystemEventsTest, BatteryLevelFromTheFirstSourceWithBothIntegerCapacities) {
    using Desc = sys::PowerSourceDescription;
    struct Case {
        const char* what;
        std::optional<sys::PowerSourceList> sources;
        double expected;
    };
    // Three descriptions that do not qualify: one lacks a maximum, one has a double capacity, and
    // one has a maximum of 0.
    const Desc noMax = {{sys::CURRENT_CAPACITY_KEY, std::int64_t{10}}};
    const Desc wrongType = {{sys::CURRENT_CAPACITY_KEY, 45.0}, {sys::MAX_CAPACITY_KEY, std::int64_t{90}}};
    const Desc zeroMax = {{sys::CURRENT_CAPACITY_KEY, std::int64_t{0}}, {sys::MAX_CAPACITY_KEY, std::int64_t{0}}};
    // The level is current / max of the first source with both integer capacities and a non-zero
    // maximum, capped at 1.0. It is 1.0 when no source qualifies. For example, 45 of 90 gives 0.5,
    // and 120 of 100 gives 1.0.
    const Case cases[] = {
        {"no snapshot or list", std::nullopt, 1.0},
        {"no sources (a machine without a battery)", sys::PowerSourceList{}, 1.0},
        {"first lacks Max Capacity, second 45 of 90", sys::PowerSourceList{noMax, sys::HeadlessPowerSources::battery(45, 90)}, 0.5},
        {"a source without description is skipped", sys::PowerSourceList{std::nullopt, sys::HeadlessPowerSources::battery(58, 100)}, 0.58},
        {"a non-integer capacity does not qualify", sys::PowerSourceList{wrongType}, 1.0},
        {"a maximum of 0 does not qualify", sys::PowerSourceList{zeroMax, sys::HeadlessPowerSources::battery(1, 4)}, 0.25},
        {"more than the maximum is full", sys::PowerSourceList{sys::HeadlessPowerSources::battery(120, 100)}, 1.0},
        {"the first qualifying source wins", sys::PowerSourceList{sys::HeadlessPowerSources::battery(1, 2), sys::HeadlessPowerSources::battery(1, 4)}, 0.5},
    };
    for (const Case& c : cases) {
        system.powerSources().setSources(c.sources);
        EXPECT_EQ(app::getBatteryLevel(), c.expected) << c.what;
    }
}

TEST_F(SystemEventsTest, ScreenLockedGivesTrueAndFalseInPostingOrder) {
    std::vector<bool> got;
    rx::Cancellable c = app::QKEvents::screenLocked().sink([&](bool locked) { got.push_back(locked); });
    system.lockScreen();
    system.lockScreen();
    system.unlockScreen();
    system.lockScreen();
    // Every lock is delivered, repeats included, in posting order.
    EXPECT_EQ(got, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(app::QKEvents::screenIsLocked, "com.apple.screenIsLocked");
    EXPECT_EQ(app::QKEvents::screenIsUnlocked, "com.apple.screenIsUnlocked");
}

TEST_F(SystemEventsTest, WakeScreensAndPowerStateStreamsFollowTheirOwnCentre) {
    int wakes = 0, screens = 0, power = 0;
    rx::Cancellable a = app::QKEvents::deviceDidWake().sink([&] { ++wakes; });
    rx::Cancellable b = app::QKEvents::screensDidChange().sink([&] { ++screens; });
    rx::Cancellable d = app::QKEvents::powerStateDidChange().sink([&] { ++power; });
    system.wake();
    system.defaultCenter().post(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS);
    system.defaultCenter().post(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS);
    // The default centre's wake notification is not counted. Wake is heard on a different centre,
    // the one system.wake() posts to.
    system.defaultCenter().post(sys::notifications::WORKSPACE_DID_WAKE);  // wrong centre for wake
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(screens, 2);
    EXPECT_EQ(power, 0);

    // Low Power Mode may change on another thread: the stream delivers there.
    std::thread::id deliveredOn, poster;
    rx::Cancellable t = app::QKEvents::powerStateDidChange().sink([&] { deliveredOn = std::this_thread::get_id(); });
    std::thread worker([&] {
        poster = std::this_thread::get_id();
        // The Low Power Mode change is posted on the worker and delivered there synchronously, so
        // power is 1 after join.
        system.processInfo().setLowPowerModeEnabled(true);
    });
    worker.join();
    EXPECT_EQ(power, 1);
    EXPECT_EQ(deliveredOn, poster);
}

TEST(QKEventsStreams, AreKeptButReachTheSystemInstalledWhenSubscribing) {
    const rx::Publisher<rx::Void>* first = nullptr;
    for (int round = 0; round < 2; ++round) {
        sys::HeadlessSystem system;
        sys::ScopedSystem scope(system);
        // The same publisher object is kept across rounds. Each round's subscription still reaches
        // the system installed in that round.
        if (!first) first = &app::QKEvents::deviceDidWake();
        EXPECT_EQ(first, &app::QKEvents::deviceDidWake());
        int wakes = 0;
        rx::Cancellable c = app::QKEvents::deviceDidWake().sink([&] { ++wakes; });
        system.wake();
        EXPECT_EQ(wakes, 1) << "round " << round;
    }
}

TEST_F(SystemEventsTest, ObservableValueReannouncesEachEventWithoutKeepingItselfAlive) {
    rx::PassthroughSubject<int> source;
    // The initial value becomes wrappedValue. The stream's events only announce and never change
    // the value.
    std::shared_ptr<app::ObservableValue<std::string>> value = app::ObservableValue<std::string>::make(std::string("display"), source.publisher());
    int announced = 0;
    rx::Cancellable c = value->objectWillChange.sink([&] { ++announced; });
    source.send(1);
    source.send(2);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(value->wrappedValue, "display");
    ASSERT_TRUE(value->publisher.has_value());

    std::weak_ptr<app::ObservableValue<std::string>> weak = value;
    // Resetting the only shared_ptr destroys the value, so its subscription does not keep it
    // alive, and the source's subscriber count drops to 0.
    value.reset();
    EXPECT_TRUE(weak.expired());
    source.send(3);  // reaches nothing
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(source.subscriberCount(), 0u);
}

TEST_F(SystemEventsTest, ObservableValueOverTheMergedScreenAndWakeStreams) {
    auto observable = app::ObservableValue<int>::make(
        0, rx::merge(app::QKEvents::screensDidChange(), app::QKEvents::deviceDidWake()));
    int announced = 0;
    rx::Cancellable c = observable->objectWillChange.sink([&] { ++announced; });
    system.wake();
    system.defaultCenter().post(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS);
    EXPECT_EQ(announced, 2);
}

TEST_F(SystemEventsTest, DelayRunsOnceOnTheMainQueueAfterTheDurationNeverEarlier) {
    int runs = 0;
    bool onMain = false;
    app::delay(std::chrono::seconds(5), [&] {
        ++runs;
        onMain = system.mainQueue().isMainThread();
    });
    EXPECT_EQ(runs, 0);
    // Draining runs queued work without advancing the clock, so the 5 s delay has not yet run.
    system.drain();
    system.advance(4.999999999);
    EXPECT_EQ(runs, 0);
    // The remaining nanosecond reaches exactly 5 s, and the work runs on the main queue.
    system.advance(0.000000001);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onMain);
    // It runs only once, however far time moves.
    system.advance(100);
    EXPECT_EQ(runs, 1);

    // Counted from the call: a delay made at t = 5 s for 0.25 s runs at 5.25 s.
    double ranAt = -1;
    app::delay(std::chrono::milliseconds(250), [&] { ranAt = system.mainQueue().now(); });
    // start is read at the same virtual time as the delay call, so ranAt is start plus 0.25.
    const double start = system.mainQueue().now();
    system.advance(1);
    EXPECT_DOUBLE_EQ(ranAt, start + 0.25);
}

TEST(DelaySeconds, NanosecondResolutionAndTheLongestWait) {
    using namespace std::chrono;
    EXPECT_EQ(app::delaySeconds(seconds(5)), 5.0);
    // 1500000001 ns converts exactly to 1.500000001 s.
    EXPECT_EQ(app::delaySeconds(nanoseconds(1'500'000'001)), 1.500000001);
    // Time is truncated to whole nanoseconds: 0.1234567891 becomes 0.123456789.
    EXPECT_EQ(app::delaySeconds(duration<double>(0.1234567891)), 0.123456789);  // sub-nanosecond dropped
    // Both a thousand years and 1e300 s clamp to DELAY_LONGEST_SECONDS.
    EXPECT_EQ(app::delaySeconds(hours(24 * 365 * 1000)), app::DELAY_LONGEST_SECONDS);
    EXPECT_EQ(app::delaySeconds(duration<double>(1e300)), app::DELAY_LONGEST_SECONDS);
    // A negative duration passes through unchanged.
    EXPECT_EQ(app::delaySeconds(seconds(-2)), -2.0);
}

}  // namespace
