/*
 * Assembles the Linux System from Qt-based parts: one BusLink per D-Bus bus, shared by UPower
 * power sources, power-profiles Low Power Mode and a logind follower that the screen lock and wake
 * watchers share, plus a local clock, an XDG autostart login item and standard output. Members are
 * built in declaration order, so both buses exist before the services that take them, and logind_
 * exists before its two followers. logind_ is only started in the constructor body, once both
 * followers have connected to it. The constructor then waits on both buses so the services' first
 * answers are in, and createSystem refuses to run without a QCoreApplication.
 */
#include "platform/system/live/LiveSystem.h"

#include <QCoreApplication>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/system/live/BusLink.h"
#include "platform/system/live/FollowedService.h"
#include "platform/system/live/LiveParts.h"
#include "platform/system/live/Logind.h"
#include "platform/system/live/PowerProfilesInfo.h"
#include "platform/system/live/ScreenLockWatcher.h"
#include "platform/system/live/UPowerSources.h"
#include "platform/system/live/WakeWatcher.h"
#include "platform/system/live/XdgLoginItem.h"
#include "platform/system/process/UserLine.h"

namespace sys::live {

namespace {

class LiveClock final : public LocalClock {
public:
    // Splits wall time into whole seconds, floored, and a nanosecond part that is therefore never
    // negative, and takes the UTC offset from localtime_r's tm_gmtoff; 1.25 s before the epoch
    // gives -2 seconds and 750,000,000 ns.
    LocalTime now() const override {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
        const std::time_t t = static_cast<std::time_t>(seconds.count());
        std::tm local{};
        localtime_r(&t, &local);
        return localTimeFrom(seconds.count(), static_cast<int>(ns), static_cast<int>(local.tm_gmtoff));
    }
};

// Empty when the link cannot be read, for instance without /proc; the autostart entry then gets an
// empty program.
std::string selfExecutable() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

class LiveSystem final : public System {
public:
    // screenLock_ and wake_ keep references to logind_ and the buses, so the declaration order of
    // the members below is what makes this list valid.
    explicit LiveSystem(const LiveOptions& options)
        : sessionBus_(BusLink::Bus::session),
          systemBus_(BusLink::Bus::system),
          powerSources_(systemBus_),
          processInfo_(defaultCenter(), systemBus_),
          logind_(systemBus_, {LOGIN1}, logindLines()),
          screenLock_(distributedCenter(), sessionBus_, logind_),
          wake_(workspaceCenter(), logind_),
          loginItem_(options.applicationId, options.applicationName,
                     options.executablePath.empty() ? selfExecutable() : options.executablePath, options.iconName,
                     options.comment) {
        bundle().setBundleIdentifier(options.applicationId);
        bundle().setInfoValue(BUNDLE_NAME_KEY, options.applicationName);
        // Started only after ScreenLockWatcher and WakeWatcher have connected to it, so neither
        // misses its first appearance.
        logind_.start();
        // The first answers of the services, so that the application begins with their state.
        systemBus_.awaitStart();
        sessionBus_.awaitStart();
    }

    MainQueue& mainQueue() override { return queue_; }
    ProcessInfo& processInfo() override { return processInfo_; }
    PowerSources& powerSources() override { return powerSources_; }
    LocalClock& localClock() override { return clock_; }
    LoginItem& loginItem() override { return loginItem_; }
    OutputSink& standardOutput() override { return output_; }

private:
    // First member, so its application check runs before any bus is touched, and it is destroyed
    // last, after every service that might post to it.
    LiveMainQueue queue_;
    // One link per bus, shared by the services on it.
    BusLink sessionBus_;
    BusLink systemBus_;
    UPowerSources powerSources_;
    PowerProfilesInfo processInfo_;
    FollowedService logind_;
    ScreenLockWatcher screenLock_;
    WakeWatcher wake_;
    LiveClock clock_;
    XdgLoginItem loginItem_;
    StdoutSink output_;
};

}  // namespace

void sayOnce(const std::string& text) { sys::sayOnce(text, text); }

std::unique_ptr<System> createSystem(const LiveOptions& options) {
    // Checked here for a clearer message; the queue's own check would throw as well.
    if (!QCoreApplication::instance()) throw std::logic_error("sys::live::createSystem needs a QCoreApplication made first");
    return std::make_unique<LiveSystem>(options);
}

}  // namespace sys::live
