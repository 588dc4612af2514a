// The live system: the Qt main queue, the XDG login item, and the D-Bus adapters against a private
// dbus-daemon with python3-dbusmock's upower, power-profiles-daemon, logind and screen saver
// templates. The D-Bus tests skip with a message when dbus-daemon, dbus-monitor or dbusmock is
// missing; every wait is for a condition, bounded. A signal is sent once the adapter's match rule
// for it is seen on the bus (a monitor of it), or said again until it is followed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/system/live/LiveSystem.h"
#include "platform/system/live/XdgLoginItem.h"
#include "tests/platform/system/process/UnreadableFiles.h"
#include "platform/system/process/UserLine.h"
#include "tests/support/Wait.h"

namespace {

const char* PYTHON = "/usr/bin/python3";

std::string& skipReason() {
    static std::string reason;
    return reason;
}

// `alone`: in a session of its own, for a daemon a test stops (SIGSTOP): in the test's process
// group the kernel continues it as soon as that group is orphaned (the shell that started the
// tests ended first).
pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1, bool alone = false) {
    pid_t pid = fork();
    if (pid == 0) {
        if (alone) setsid();
        if (stdoutFd >= 0) dup2(stdoutFd, 1);
        int devnull = open("/dev/null", O_WRONLY);
        if (stdoutFd < 0) dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (waitpid(pid, nullptr, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= bound) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

using testwait::waitFor;
using namespace std::chrono_literals;

// Starts a session dbus-daemon with `extra` arguments; the address it prints, which it does only
// once it listens (its socket file exists a moment before, and refuses until then). Empty when it
// says none within 10 s.
std::string startDaemon(const std::vector<std::string>& extra, pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::vector<std::string> args = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = spawn(args, fds[1], true);
    close(fds[1]);
    std::string address;
    const auto end = std::chrono::steady_clock::now() + 10s;
    char buffer[512];
    while (address.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0ms || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        address.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (address.find('\n') == std::string::npos) return {};
    address.resize(address.find('\n'));
    return address;
}

// One private bus serves as both the system and the session bus; it must exist before Qt first
// touches D-Bus, so it is set up before the QCoreApplication.
class BusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "platform_system_live_tests";
        static char* argv[] = {name, nullptr};
        if (access("/usr/bin/dbus-daemon", X_OK) != 0) {
            skipReason() = "dbus-daemon is not installed";
        } else if (access("/usr/bin/dbus-monitor", X_OK) != 0) {
            skipReason() = "dbus-monitor is not installed";
        } else if (std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") != 0) {
            skipReason() = "python3-dbusmock is not installed";
        } else {
            startBus();
        }
        if (!skipReason().empty()) {
            // The tests that run anyway must not reach the machine's own buses.
            setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket", 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session_bus_socket", 1);
        }
        app_ = new QCoreApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        stop(daemon_);
    }

private:
    void startBus() {
        std::string address = startDaemon({}, daemon_);
        if (address.empty()) {
            skipReason() = "dbus-daemon did not start";
            return;
        }
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    QCoreApplication* app_ = nullptr;
    pid_t daemon_ = -1;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// ---- D-Bus helpers for the mocks ----

// The helpers talk to the shared test bus unless given another connection, through the toolkit's
// system bus connection (its session one is made deaf by a start that meets no session bus).
bool nameOwned(const QString& name, QDBusConnection bus = QDBusConnection::systemBus()) {
    QDBusMessage m = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                    "NameHasOwner");
    m << name;
    QDBusMessage reply = bus.call(m, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

QDBusMessage callMock(const QString& service, const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args = {}, QDBusConnection bus = QDBusConnection::systemBus()) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    return bus.call(m, QDBus::Block, 3000);
}

void setProperty(const QString& service, const QString& path, const QString& interface, const QString& name, const QVariant& value) {
    QDBusMessage reply = callMock(service, path, "org.freedesktop.DBus.Properties", "Set",
                                  {interface, name, QVariant::fromValue(QDBusVariant(value))});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// A dbusmock template process for the test's lifetime.
class Mock {
public:
    Mock(const std::string& name, const std::string& busName, const std::string& parameters = "",
         QDBusConnection bus = QDBusConnection::systemBus()) {
        std::vector<std::string> args = {PYTHON, "-m", "dbusmock", "--template", name};
        if (!parameters.empty()) {
            args.push_back("--parameters");
            args.push_back(parameters);
        }
        pid_ = spawn(args);
        // Waited for without turning the event loop: the adapters see the service once the test has
        // set it up (a logind's session is added before it is asked for).
        const auto bound = std::chrono::steady_clock::now() + 10s;
        while (!(ready_ = nameOwned(QString::fromStdString(busName), bus)) && std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ~Mock() { stop(pid_); }
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

int occurrences(const std::string& text, const std::string& piece) {
    int found = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
    return found;
}

// The match rules added on a bus from when it is made, as a monitor of the bus sees them: a test
// sends a signal an adapter follows once the adapter's rule for it is in.
class AddedMatches {
public:
    explicit AddedMatches(const char* address) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = spawn({"/usr/bin/dbus-monitor", "--address", address,
                      "type='method_call',interface='org.freedesktop.DBus',member='AddMatch'"},
                     fds[1]);
        close(fds[1]);
        fd_ = fds[0];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
        // It monitors once it has given up its own name.
        ready_ = waitFor([&] { return count("member=NameLost") > 0; }, 10s);
    }
    ~AddedMatches() {
        stop(pid_);
        if (fd_ >= 0) close(fd_);
    }
    bool ready() const { return ready_; }
    // How many of what the monitor said hold `piece`.
    int count(const std::string& piece) {
        char buffer[4096];
        for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;) said_.append(buffer, static_cast<std::size_t>(n));
        return occurrences(said_, piece);
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool ready_ = false;
    std::string said_;
};

const std::string PREPARE_FOR_SLEEP_RULE = "member='PrepareForSleep'";

void emitPrepareForSleep(bool start) {
    QVariantList args{QVariant::fromValue(QDBusVariant(start))};
    QDBusMessage r = callMock("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "EmitSignal",
                              {QString("org.freedesktop.login1.Manager"), QString("PrepareForSleep"), QString("b"), args});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
}

class LiveBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!skipReason().empty()) GTEST_SKIP() << "D-Bus adapter tests skipped: " << skipReason();
    }
};

const QString UPOWER = "org.freedesktop.UPower";
const QString UPOWER_PATH = "/org/freedesktop/UPower";
const QString MOCK = "org.freedesktop.DBus.Mock";

// Runs first: nothing but the bus, so every service reads as refused or none.
TEST_F(LiveBusTest, ABusWithoutServicesReadsAsRefusedAndNone) {
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    // The notification is refused only without a bus: UPower may still appear.
    EXPECT_TRUE(system->powerSources().createLimitedPowerNotification([] {}).has_value());
    EXPECT_FALSE(system->powerSources().providingPowerSourceType().has_value());
    EXPECT_FALSE(system->powerSources().copyPowerSourcesList().has_value());
    EXPECT_FALSE(system->processInfo().isLowPowerModeEnabled());
}

TEST_F(LiveBusTest, UPowerGivesTheProvidingTypeCapacitiesAndLimitedNotifications) {
    Mock upower("upower", "org.freedesktop.UPower", R"({"OnBattery": false})");
    ASSERT_TRUE(upower.ready());
    QDBusMessage added = callMock(UPOWER, UPOWER_PATH, MOCK, "AddDischargingBattery",
                                  {QString("bat0"), QString("Battery"), 58.0, qlonglong(3600)});
    ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();

    std::unique_ptr<sys::System> system = sys::live::createSystem();
    sys::PowerSources& sources = system->powerSources();
    EXPECT_EQ(sources.providingPowerSourceType(), sys::AC_POWER);
    std::optional<sys::PowerSourceList> list = sources.copyPowerSourcesList();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1u);
    ASSERT_TRUE((*list)[0].has_value());
    EXPECT_EQ(std::get<std::int64_t>((*list)[0]->at(sys::CURRENT_CAPACITY_KEY)), 58);
    EXPECT_EQ(std::get<std::int64_t>((*list)[0]->at(sys::MAX_CAPACITY_KEY)), 100);

    int notifications = 0, besides = 0;
    std::optional<rx::Cancellable> registration = sources.createLimitedPowerNotification([&] { ++notifications; });
    ASSERT_TRUE(registration.has_value());
    std::optional<rx::Cancellable> beside = sources.createLimitedPowerNotification([&] { ++besides; });
    setProperty(UPOWER, UPOWER_PATH, UPOWER, "OnBattery", true);
    EXPECT_TRUE(waitFor([&] { return notifications >= 1; })) << "no notification for OnBattery";
    EXPECT_EQ(sources.providingPowerSourceType(), sys::BATTERY_POWER);

    // Changes of the charge, and of the state to the one it had, are no change of the providing
    // source: the change of the source said after them is the one told.
    const int before = notifications;
    for (double percent = 50; percent >= 40; --percent) {
        QVariantMap charge{{"Energy", percent}, {"Percentage", percent}, {"State", uint(2)}};
        callMock(UPOWER, UPOWER_PATH, MOCK, "SetDeviceProperties",
                 {QVariant::fromValue(QDBusObjectPath("/org/freedesktop/UPower/devices/bat0")), charge});
    }
    setProperty(UPOWER, UPOWER_PATH, UPOWER, "OnBattery", false);
    EXPECT_TRUE(waitFor([&] { return notifications > before; }));
    EXPECT_EQ(notifications, before + 1);
    EXPECT_EQ(std::get<std::int64_t>((*sources.copyPowerSourcesList())[0]->at(sys::CURRENT_CAPACITY_KEY)), 40);

    // Ended, a registration is told nothing; the one beside it is.
    registration.reset();
    const int besidesBefore = besides;
    setProperty(UPOWER, UPOWER_PATH, UPOWER, "OnBattery", true);
    EXPECT_TRUE(waitFor([&] { return besides > besidesBefore; }));
    EXPECT_EQ(notifications, before + 1);
}

// A charge that is no percentage (negative, not finite) reads as unknown, and is said once; the
// charge that follows it is read again.
TEST_F(LiveBusTest, ABatteryChargeThatIsNoPercentageReadsAsUnknownSaidOnce) {
    Mock upower("upower", "org.freedesktop.UPower", R"({"OnBattery": true})");
    ASSERT_TRUE(upower.ready());
    callMock(UPOWER, UPOWER_PATH, MOCK, "AddDischargingBattery", {QString("bat0"), QString("Battery"), 58.0, qlonglong(3600)});
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    // The one source's charge, "unknown" for a source without a description.
    auto description = [&]() -> std::string {
        std::optional<sys::PowerSourceList> list = system->powerSources().copyPowerSourcesList();
        if (!list || list->size() != 1) return "no one source";
        if (!(*list)[0]) return "unknown";
        return std::to_string(std::get<std::int64_t>((*list)[0]->at(sys::CURRENT_CAPACITY_KEY)));
    };
    auto setCharge = [](double percent) {
        QVariantMap charge{{"Energy", percent}, {"Percentage", percent}};
        callMock(UPOWER, UPOWER_PATH, MOCK, "SetDeviceProperties",
                 {QVariant::fromValue(QDBusObjectPath("/org/freedesktop/UPower/devices/bat0")), charge});
    };
    const std::string unknown = "unknown", full = "58";
    ASSERT_EQ(description(), full);
    testing::internal::CaptureStderr();
    for (double bad : {-50.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(bad);
        setCharge(bad);
        EXPECT_TRUE(waitFor([&] { return description() == unknown; }));
        setCharge(58);
        EXPECT_TRUE(waitFor([&] { return description() == full; }));
    }
    // An energy past the last full one is a charged battery.
    setCharge(100.5);
    EXPECT_TRUE(waitFor([&] { return description() == "100"; })) << description();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "battery charge outside 0-100 % or not a number";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "said more than once: " << said;
}

TEST_F(LiveBusTest, PowerSaverProfileIsLowPowerModeAndItsChangeIsPosted) {
    Mock profiles("power_profiles_daemon", "net.hadess.PowerProfiles");
    ASSERT_TRUE(profiles.ready());
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    EXPECT_FALSE(system->processInfo().isLowPowerModeEnabled());
    int posts = 0;
    rx::Cancellable c = system->defaultCenter().addObserver(sys::notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE,
                                                            [&] { ++posts; });
    const QString ppd = "net.hadess.PowerProfiles";
    setProperty(ppd, "/net/hadess/PowerProfiles", ppd, "ActiveProfile", QString("power-saver"));
    EXPECT_TRUE(waitFor([&] { return posts == 1; }));
    EXPECT_TRUE(system->processInfo().isLowPowerModeEnabled());
    setProperty(ppd, "/net/hadess/PowerProfiles", ppd, "ActiveProfile", QString("performance"));
    EXPECT_TRUE(waitFor([&] { return posts == 2; }));
    EXPECT_FALSE(system->processInfo().isLowPowerModeEnabled());
}

TEST_F(LiveBusTest, LogindLockedHintAndPrepareForSleep) {
    Mock logind("logind", "org.freedesktop.login1");
    ASSERT_TRUE(logind.ready());
    const QString login1 = "org.freedesktop.login1";
    QDBusMessage session = callMock(login1, "/org/freedesktop/login1", MOCK, "AddSession",
                                    {QString("c1"), QString("seat0"), uint(getuid()), QString("user"), true});
    ASSERT_EQ(session.type(), QDBusMessage::ReplyMessage) << session.errorMessage().toStdString();
    setenv("XDG_SESSION_ID", "c1", 1);

    std::unique_ptr<sys::System> system = sys::live::createSystem();
    std::vector<std::string> events;
    rx::Cancellable a = system->distributedCenter().addObserver(sys::notifications::SCREEN_IS_LOCKED, [&] { events.push_back("locked"); });
    rx::Cancellable b = system->distributedCenter().addObserver(sys::notifications::SCREEN_IS_UNLOCKED, [&] { events.push_back("unlocked"); });
    rx::Cancellable w = system->workspaceCenter().addObserver(sys::notifications::WORKSPACE_DID_WAKE, [&] { events.push_back("wake"); });

    const QString sessionPath = "/org/freedesktop/login1/session/c1";
    callMock(login1, sessionPath, "org.freedesktop.login1.Session", "SetLockedHint", {true});
    EXPECT_TRUE(waitFor([&] { return events.size() == 1; }));
    callMock(login1, sessionPath, "org.freedesktop.login1.Session", "SetLockedHint", {false});
    EXPECT_TRUE(waitFor([&] { return events.size() == 2; }));

    // Going to sleep is not a wake: the wake said after it is the one event.
    emitPrepareForSleep(true);
    emitPrepareForSleep(false);
    EXPECT_TRUE(waitFor([&] { return events.size() == 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"locked", "unlocked", "wake"}));
    unsetenv("XDG_SESSION_ID");
}

TEST_F(LiveBusTest, ScreenSaverActiveChangedFromAnySenderLocksAndUnlocks) {
    Mock saver("gnome_screensaver", "org.gnome.ScreenSaver");
    ASSERT_TRUE(saver.ready());
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    std::vector<bool> locks;
    rx::Cancellable a = system->distributedCenter().addObserver(sys::notifications::SCREEN_IS_LOCKED, [&] { locks.push_back(true); });
    rx::Cancellable b = system->distributedCenter().addObserver(sys::notifications::SCREEN_IS_UNLOCKED, [&] { locks.push_back(false); });
    auto setActive = [](bool active) {
        callMock("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "SetActive", {active});
    };
    setActive(true);
    EXPECT_TRUE(waitFor([&] { return locks.size() == 1; }));
    setActive(false);
    EXPECT_TRUE(waitFor([&] { return locks.size() == 2; }));
    EXPECT_EQ(locks, (std::vector<bool>{true, false}));
}

// The lock events of a system, in order.
struct LockEvents {
    explicit LockEvents(sys::System& system)
        : locked(system.distributedCenter().addObserver(sys::notifications::SCREEN_IS_LOCKED, [this] { events.push_back("locked"); })),
          unlocked(system.distributedCenter().addObserver(sys::notifications::SCREEN_IS_UNLOCKED,
                                                          [this] { events.push_back("unlocked"); })) {}
    std::vector<std::string> events;
    rx::Cancellable locked, unlocked;
};

// A logind mock with the session c1, which this process then belongs to.
bool addLogindSession(QDBusConnection bus = QDBusConnection::systemBus()) {
    QDBusMessage session = callMock("org.freedesktop.login1", "/org/freedesktop/login1", MOCK, "AddSession",
                                    {QString("c1"), QString("seat0"), uint(getuid()), QString("user"), true}, bus);
    setenv("XDG_SESSION_ID", "c1", 1);
    return session.type() == QDBusMessage::ReplyMessage;
}

const std::string SESSION_RULE = "path='/org/freedesktop/login1/session/c1'";

void setLockedHint(bool locked, QDBusConnection bus = QDBusConnection::systemBus()) {
    callMock("org.freedesktop.login1", "/org/freedesktop/login1/session/c1", "org.freedesktop.login1.Session",
             "SetLockedHint", {locked}, bus);
}

// Services that start after the application (a common order at login) and stop while it runs.
TEST_F(LiveBusTest, ServicesAreAttachedWhenTheyAppearAndDetachedWhenTheyVanish) {
    AddedMatches matches(getenv("DBUS_SYSTEM_BUS_ADDRESS"));
    ASSERT_TRUE(matches.ready());
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    sys::PowerSources& sources = system->powerSources();
    int notifications = 0;
    std::optional<rx::Cancellable> registration = sources.createLimitedPowerNotification([&] { ++notifications; });
    ASSERT_TRUE(registration.has_value());
    int lowPowerPosts = 0, wakes = 0;
    rx::Cancellable p = system->defaultCenter().addObserver(sys::notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE,
                                                            [&] { ++lowPowerPosts; });
    rx::Cancellable w = system->workspaceCenter().addObserver(sys::notifications::WORKSPACE_DID_WAKE, [&] { ++wakes; });
    EXPECT_FALSE(sources.providingPowerSourceType().has_value());
    {
        Mock upower("upower", "org.freedesktop.UPower", R"({"OnBattery": true})");
        ASSERT_TRUE(upower.ready());
        callMock(UPOWER, UPOWER_PATH, MOCK, "AddDischargingBattery", {QString("bat0"), QString("Battery"), 58.0, qlonglong(3600)});
        EXPECT_TRUE(waitFor([&] { return notifications >= 1; })) << "no notification when UPower appeared";
        EXPECT_EQ(sources.providingPowerSourceType(), sys::BATTERY_POWER);
        const int seen = notifications;
        setProperty(UPOWER, UPOWER_PATH, UPOWER, "OnBattery", false);
        EXPECT_TRUE(waitFor([&] { return notifications > seen; })) << "UPower's signals are not followed";

        Mock profiles("power_profiles_daemon", "net.hadess.PowerProfiles");
        ASSERT_TRUE(profiles.ready());
        const QString ppd = "net.hadess.PowerProfiles";
        // Set before or after the adapter follows it: the profile is asked for when it appears.
        setProperty(ppd, "/net/hadess/PowerProfiles", ppd, "ActiveProfile", QString("power-saver"));
        EXPECT_TRUE(waitFor([&] { return system->processInfo().isLowPowerModeEnabled(); }));
        EXPECT_EQ(lowPowerPosts, 1);

        Mock logind("logind", "org.freedesktop.login1");
        ASSERT_TRUE(logind.ready());
        ASSERT_TRUE(waitFor([&] { return matches.count(PREPARE_FOR_SLEEP_RULE) == 1; })) << "the wake is not followed";
        emitPrepareForSleep(false);
        EXPECT_TRUE(waitFor([&] { return wakes == 1; })) << "logind's wake is not followed";
    }
    // Gone again: no battery, no Low Power Mode.
    const int beforeVanish = notifications;
    EXPECT_TRUE(waitFor([&] { return notifications > beforeVanish || !sources.providingPowerSourceType(); }));
    EXPECT_FALSE(sources.providingPowerSourceType().has_value());
    EXPECT_FALSE(sources.copyPowerSourcesList().has_value());
    EXPECT_TRUE(waitFor([&] { return !system->processInfo().isLowPowerModeEnabled(); }));
    EXPECT_EQ(lowPowerPosts, 2);

    // Back once more: attached once, so one signal is one event. The session's lock said after
    // the wake by the same logind is the later thing that must arrive.
    Mock logind("logind", "org.freedesktop.login1");
    ASSERT_TRUE(logind.ready());
    ASSERT_TRUE(addLogindSession());
    LockEvents lock(*system);
    ASSERT_TRUE(waitFor([&] { return matches.count(PREPARE_FOR_SLEEP_RULE) == 2 && matches.count(SESSION_RULE) == 1; }))
        << "logind is not followed again: " << matches.count(PREPARE_FOR_SLEEP_RULE) << " " << matches.count(SESSION_RULE);
    emitPrepareForSleep(false);
    setLockedHint(true);
    EXPECT_TRUE(waitFor([&] { return lock.events.size() == 1; }));
    EXPECT_EQ(wakes, 2);
    unsetenv("XDG_SESSION_ID");
}

// A lock source that vanishes cannot unlock: left locked, the wallpaper would stay hidden for good.
TEST_F(LiveBusTest, LogindVanishingWhileLockedUnlocks) {
    std::optional<Mock> logind;
    logind.emplace("logind", "org.freedesktop.login1");
    ASSERT_TRUE(logind->ready());
    ASSERT_TRUE(addLogindSession());
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    LockEvents lock(*system);
    setLockedHint(true);
    EXPECT_TRUE(waitFor([&] { return lock.events.size() == 1; }));
    logind.reset();
    EXPECT_TRUE(waitFor([&] { return lock.events.size() == 2; }, 10s));
    EXPECT_EQ(lock.events, (std::vector<std::string>{"locked", "unlocked"}));
    unsetenv("XDG_SESSION_ID");
}

// The same for the screen saver that said locked (its process ended: a crash while locked).
TEST_F(LiveBusTest, TheScreenSaverThatLockedVanishingUnlocks) {
    std::optional<Mock> saver;
    saver.emplace("gnome_screensaver", "org.gnome.ScreenSaver");
    ASSERT_TRUE(saver->ready());
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    LockEvents lock(*system);
    callMock("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "SetActive", {true});
    EXPECT_TRUE(waitFor([&] { return lock.events.size() == 1; }));
    saver.reset();
    EXPECT_TRUE(waitFor([&] { return lock.events.size() == 2; }, 10s));
    EXPECT_EQ(lock.events, (std::vector<std::string>{"locked", "unlocked"}));
}

// One that says locked and leaves the bus at once, before the wallpaper can watch it: its lock
// does not hold either (it used to, for good, whenever it left first).
TEST_F(LiveBusTest, AScreenSaverGoneBeforeItsLockIsSeenLeavesTheScreenUnlocked) {
    AddedMatches matches(getenv("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_TRUE(matches.ready());
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    LockEvents lock(*system);
    ASSERT_TRUE(waitFor([&] { return matches.count("interface='org.freedesktop.ScreenSaver',member='ActiveChanged'") == 1; }));
    {
        QDBusConnection leaving = QDBusConnection::connectToBus(getenv("DBUS_SESSION_BUS_ADDRESS"), "leaving");
        ASSERT_TRUE(leaving.isConnected());
        QDBusMessage m = QDBusMessage::createSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged");
        m << true;
        ASSERT_TRUE(leaving.send(m));
        leaving.interface()->serviceOwner("org.freedesktop.DBus");  // the signal is out before the end
    }
    QDBusConnection::disconnectFromBus("leaving");
    EXPECT_TRUE(waitFor([&] { return lock.events == std::vector<std::string>{"locked", "unlocked"}; }, 10s))
        << lock.events.size();
}

// Says the screen saver's state until the lock events reach `count`: on a bus the adapter has
// just connected to again, a signal said before its rule for it is in is not seen.
bool sayActiveUntil(bool active, std::size_t count, const LockEvents& lock, QDBusConnection bus) {
    return waitFor([&] {
        if (lock.events.size() < count) {
            callMock("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "SetActive", {active}, bus);
        }
        return lock.events.size() >= count;
    }, 10s);
}

// A bus daemon of its own at a fixed address, which the test stops and starts again there; both
// buses of the environment are at it while it lives.
class RestartableBus {
public:
    RestartableBus()
        : folder_(std::filesystem::temp_directory_path() / ("live-bus-" + std::to_string(getpid()))),
          sharedSystem_(getenv("DBUS_SYSTEM_BUS_ADDRESS")),
          sharedSession_(getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::filesystem::create_directories(folder_);
        address_ = "unix:path=" + (folder_ / "bus").string();
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~RestartableBus() {
        stopDaemon();
        std::filesystem::remove_all(folder_);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", sharedSystem_.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", sharedSession_.c_str(), 1);
    }
    // Starts the daemon; the connection the test itself uses on it.
    std::optional<QDBusConnection> start() {
        std::filesystem::remove(folder_ / "bus");
        if (startDaemon({"--address=" + address_}, pid_).empty()) return std::nullopt;
        // Unique in the process: a name already used returns that connection, dead or not.
        static int starts = 0;
        const QString name = QString("restartable-") + QString::number(++starts);
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address_), name);
        if (!bus.isConnected()) return std::nullopt;
        return bus;
    }
    void stopDaemon() {
        stop(pid_);
        pid_ = -1;
    }
    const std::string& address() const { return address_; }
    pid_t pid() const { return pid_; }

private:
    std::filesystem::path folder_;
    std::string sharedSystem_, sharedSession_;
    std::string address_;
    pid_t pid_ = -1;
};

// The connections of this process on the bus.
int connectionsOfThisProcess(QDBusConnection bus) {
    QDBusMessage list = callMock("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", {}, bus);
    int count = 0;
    for (const QString& name : list.arguments().value(0).toStringList()) {
        if (!name.startsWith(':')) continue;
        QDBusMessage pid = callMock("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetConnectionUnixProcessID", {name}, bus);
        if (pid.arguments().value(0).toUInt() == static_cast<uint>(getpid())) ++count;
    }
    return count;
}

// The buses restart under the running system (one daemon serves as both, as in the other tests):
// the lock the gone logind held is undone, and both buses are followed again once they are back,
// for the lock and for the power source.
TEST_F(LiveBusTest, BusesThatRestartAreFollowedAgain) {
    RestartableBus daemon;
    {
        std::optional<QDBusConnection> bus = daemon.start();
        ASSERT_TRUE(bus);
        std::optional<Mock> logind;
        logind.emplace("logind", "org.freedesktop.login1", "", *bus);
        ASSERT_TRUE(logind->ready());
        ASSERT_TRUE(addLogindSession(*bus));
        std::unique_ptr<sys::System> system = sys::live::createSystem();
        LockEvents lock(*system);
        setLockedHint(true, *bus);
        EXPECT_TRUE(waitFor([&] { return lock.events.size() == 1; }));

        daemon.stopDaemon();
        logind.reset();
        EXPECT_TRUE(waitFor([&] { return lock.events.size() == 2; }, 10s)) << "the gone system bus keeps the screen locked";

        bus = daemon.start();
        ASSERT_TRUE(bus);
        // The session and the system bus link of the watcher, and the test's own connection.
        EXPECT_TRUE(waitFor([&] { return connectionsOfThisProcess(*bus) >= 3; }, 10s)) << "not connected again";
        Mock saver("gnome_screensaver", "org.gnome.ScreenSaver", "", *bus);
        ASSERT_TRUE(saver.ready());
        EXPECT_TRUE(sayActiveUntil(true, 3, lock, *bus)) << "the session bus is not followed again";
        EXPECT_TRUE(sayActiveUntil(false, 4, lock, *bus));
        logind.emplace("logind", "org.freedesktop.login1", "", *bus);
        ASSERT_TRUE(logind->ready());
        ASSERT_TRUE(addLogindSession(*bus));
        // Set before or after the adapter follows logind again: the hint is asked for when it appears.
        setLockedHint(true, *bus);
        EXPECT_TRUE(waitFor([&] { return lock.events.size() == 5; })) << "the system bus is not followed again";
        Mock upower("upower", "org.freedesktop.UPower", R"({"OnBattery": true})", *bus);
        ASSERT_TRUE(upower.ready());
        callMock(UPOWER, UPOWER_PATH, MOCK, "AddDischargingBattery", {QString("bat0"), QString("Battery"), 58.0, qlonglong(3600)}, *bus);
        EXPECT_TRUE(waitFor([&] { return system->powerSources().providingPowerSourceType() == sys::BATTERY_POWER; }))
            << "UPower on the bus that came back is not followed";
        EXPECT_EQ(lock.events, (std::vector<std::string>{"locked", "unlocked", "locked", "unlocked", "locked"}));
    }
    unsetenv("XDG_SESSION_ID");
}

// A bus whose daemon is stopped accepts and never answers: the start goes on (it used to wait
// without end), says so once per bus, and follows the bus from when it answers.
TEST_F(LiveBusTest, ABusThatDoesNotAnswerHoldsNoStartAndIsFollowedOnceItAnswers) {
    RestartableBus daemon;
    {
        std::optional<QDBusConnection> bus = daemon.start();
        ASSERT_TRUE(bus);
        ASSERT_EQ(kill(daemon.pid(), SIGSTOP), 0);
        testing::internal::CaptureStderr();
        std::unique_ptr<sys::System> system = sys::live::createSystem();
        const std::string said = testing::internal::GetCapturedStderr();
        kill(daemon.pid(), SIGCONT);
        for (const char* name : {"session", "system"}) {
            const std::string line = std::string("the ") + name + " bus at " + daemon.address() + " does not answer";
            EXPECT_NE(said.find(line), std::string::npos) << "not said: " << line << "\nsaid: " << said;
        }
        // Not refused: the bus is there, only slow.
        EXPECT_TRUE(system->powerSources().createLimitedPowerNotification([] {}).has_value());

        LockEvents lock(*system);
        EXPECT_TRUE(waitFor([&] { return connectionsOfThisProcess(*bus) >= 3; }, 10s)) << "not followed once it answers";
        Mock saver("gnome_screensaver", "org.gnome.ScreenSaver", "", *bus);
        ASSERT_TRUE(saver.ready());
        EXPECT_TRUE(sayActiveUntil(true, 1, lock, *bus)) << "the session bus is not followed once it answers";
    }
}

// Standard error kept in a file while it lives, read as it grows: a line said after the start is
// waited for.
class StderrTap {
public:
    StderrTap() : path_(std::filesystem::temp_directory_path() / ("live-stderr-" + std::to_string(getpid()))) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrTap() {
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        std::filesystem::remove(path_);
    }
    std::string said() const {
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    int count(const std::string& piece) const { return occurrences(said(), piece); }

private:
    std::filesystem::path path_;
    int saved_ = -1;
};

// A session bus socket (silent_bus.py) that closes its first `refused` connections at once (read as
// no bus), then accepts and never answers, as a daemon started and then stopped (SIGSTOP) does; the
// session bus of the environment while it lives.
class SilentSessionBus {
public:
    // `refused` names the socket too: a line said of one address is not said again in the process.
    explicit SilentSessionBus(int refused)
        : path_(std::filesystem::temp_directory_path() /
                ("live-silent-" + std::to_string(getpid()) + "-" + std::to_string(refused))),
          shared_(getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::filesystem::remove(path_);
        pid_ = spawn({PYTHON, VELTORA_TEST_SUPPORT "/silent_bus.py", path_.string(), std::to_string(refused)});
        ready_ = waitFor([&] { return std::filesystem::is_socket(path_); }, 10s);
        setenv("DBUS_SESSION_BUS_ADDRESS", address().c_str(), 1);
    }
    ~SilentSessionBus() {
        stop(pid_);
        std::filesystem::remove(path_);
        setenv("DBUS_SESSION_BUS_ADDRESS", shared_.c_str(), 1);
    }
    bool ready() const { return ready_; }
    std::string address() const { return "unix:path=" + path_.string(); }

private:
    std::filesystem::path path_;
    std::string shared_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A session bus that does not answer the start, and one that refuses the start's first look and
// then does not answer: neither holds the start, and each is said once, the second once the
// bound of the link's next attempt is over, after the start.
TEST_F(LiveBusTest, ASessionBusThatDoesNotAnswerIsSaidOnceWhetherItRefusedTheStartOrNot) {
    struct Case {
        const char* name;
        int refused;
        bool saidInStart;
    };
    for (const Case& c : {Case{"silent", 0, true}, Case{"refused, then silent", 1, false}}) {
        SCOPED_TRACE(c.name);
        SilentSessionBus bus(c.refused);
        ASSERT_TRUE(bus.ready());
        const std::string line = "the session bus at " + bus.address() + " does not answer";
        StderrTap tap;
        std::unique_ptr<sys::System> system = sys::live::createSystem();
        EXPECT_EQ(tap.count(line), c.saidInStart ? 1 : 0) << tap.said();
        EXPECT_TRUE(waitFor([&] { return tap.count(line) == 1; }, 10s)) << "not said once: " << line << "\nsaid: " << tap.said();
    }
}

// ---- no D-Bus needed ----

TEST(LiveMainQueue, AsyncRunsLaterOnTheMainThreadAndDelaysAreNeverEarly) {
    std::unique_ptr<sys::System> system = sys::live::createSystem();
    sys::MainQueue& queue = system->mainQueue();
    EXPECT_TRUE(queue.isMainThread());
    bool ran = false;
    queue.async([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(waitFor([&] { return ran; }, 2s));

    bool fromWorker = false;
    std::thread worker([&] { queue.async([&] { fromWorker = queue.isMainThread(); }); });
    worker.join();
    EXPECT_TRUE(waitFor([&] { return fromWorker; }, 2s));

    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    bool delayed = false;
    queue.asyncAfter(0.12, [&] {
        waited = std::chrono::steady_clock::now() - start;
        delayed = true;
    });
    ASSERT_TRUE(waitFor([&] { return delayed; }, 3s));
    EXPECT_GE(waited, std::chrono::milliseconds(120));

    int ticks = 0;
    std::shared_ptr<sys::Timer> timer = queue.scheduledTimer(0.02, true, [&](sys::Timer&) { ++ticks; });
    EXPECT_TRUE(waitFor([&] { return ticks >= 3; }, 3s));
    timer->invalidate();
    const int stopped = ticks;
    // A block due three intervals later runs after every tick a live timer would have had.
    bool later = false;
    queue.asyncAfter(0.06, [&] { later = true; });
    ASSERT_TRUE(waitFor([&] { return later; }, 3s));
    EXPECT_EQ(ticks, stopped);
}

TEST(XdgLoginItem, RegisterWritesTheAutostartEntryAndUnregisterRemovesIt) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / ("system-login-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    sys::live::XdgLoginItem item("veltora-test", "Veltora", "/opt/my apps/veltora", "veltora", "A night city\nas wallpaper");
    ASSERT_TRUE(item.entryPath().has_value());
    EXPECT_EQ(*item.entryPath(), home / "autostart" / "veltora-test.desktop");
    EXPECT_EQ(item.status(), sys::LoginItemStatus::notRegistered);

    item.registerItem();
    EXPECT_EQ(item.status(), sys::LoginItemStatus::enabled);
    std::ifstream in(*item.entryPath());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[Desktop Entry]\nType=Application\nName=Veltora\nExec=\"/opt/my apps/veltora\"\n"
                              "Icon=veltora\nComment=A night city as wallpaper\n"),
              std::string::npos)
        << text.str();
    EXPECT_EQ(sys::live::XdgLoginItem("id", "Name", "/bin/app").entryText().find("Icon="), std::string::npos)
        << "no icon given: no Icon key";
    for (const auto& entry : std::filesystem::directory_iterator(home / "autostart")) {
        EXPECT_EQ(entry.path().filename(), "veltora-test.desktop") << "a temporary file was left behind";
    }

    item.unregisterItem();
    EXPECT_EQ(item.status(), sys::LoginItemStatus::notRegistered);
    EXPECT_NO_THROW(item.unregisterItem());

    // A disabled entry counts as not registered.
    std::filesystem::create_directories(home / "autostart");
    std::ofstream(*item.entryPath()) << "[Desktop Entry]\nHidden=true\n";
    EXPECT_EQ(item.status(), sys::LoginItemStatus::notRegistered);
    std::filesystem::remove(*item.entryPath());

    // The autostart folder cannot be made: a clear error, nothing registered.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    std::ofstream(home / "autostart") << "not a folder";
    try {
        item.registerItem();
        FAIL() << "register should fail";
    } catch (const sys::LoginItemError& e) {
        EXPECT_NE(std::string(e.what()).find("autostart"), std::string::npos) << e.what();
    }
    EXPECT_EQ(item.status(), sys::LoginItemStatus::notRegistered);

    // An entry that is no regular file, or one of gigabytes, is neither waited on nor read.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "autostart");
    for (const auto& c : testfiles::unreadableFiles(sys::live::XdgLoginItem::MAX_ENTRY_BYTES)) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(*item.entryPath());
        c.make(*item.entryPath());
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(item.status(), sys::LoginItemStatus::notRegistered);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  sys::userLine("login item: cannot read " + item.entryPath()->string() + " (" + c.why +
                                "); it counts as not registered"));
    }
    item.registerItem();
    EXPECT_EQ(item.status(), sys::LoginItemStatus::enabled) << "registering replaces what could not be read";

    sys::live::XdgLoginItem bad("../escape", "x", "/bin/true");
    EXPECT_EQ(bad.status(), sys::LoginItemStatus::notFound);
    EXPECT_THROW(bad.registerItem(), sys::LoginItemError);
    std::filesystem::remove_all(home);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
