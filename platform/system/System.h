// The system services the shell uses, gathered in one object: the installed one (live at run
// time, headless in tests) is what the free functions below reach. Installing a system also makes
// its main queue the rx layer's main scheduler. Without an installed system a process-wide
// headless one is used, so nothing reaches a dangling service.
#pragma once

#include <string_view>

#include "platform/system/BundleInfo.h"
#include "platform/system/LocalTime.h"
#include "platform/system/LoginItem.h"
#include "platform/system/MainQueue.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/PowerSources.h"
#include "platform/system/ProcessInfo.h"
#include "platform/system/StandardOutput.h"

namespace sys {

class System {
public:
    System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    virtual ~System() = default;

    virtual MainQueue& mainQueue() = 0;
    virtual ProcessInfo& processInfo() = 0;
    virtual PowerSources& powerSources() = 0;
    virtual LocalClock& localClock() = 0;
    virtual LoginItem& loginItem() = 0;
    virtual OutputSink& standardOutput() = 0;

    NotificationCenter& defaultCenter() { return defaultCenter_; }
    NotificationCenter& workspaceCenter() { return workspaceCenter_; }
    NotificationCenter& distributedCenter() { return distributedCenter_; }
    BundleInfo& bundle() { return bundle_; }

private:
    NotificationCenter defaultCenter_;
    NotificationCenter workspaceCenter_;
    NotificationCenter distributedCenter_;
    BundleInfo bundle_;
};

// The installed system. Not owned; nullptr goes back to the process-wide headless one.
void install(System* system);
System& current();

// Installs a system for a scope (a test) and puts the previous one back.
class ScopedSystem {
public:
    explicit ScopedSystem(System& system);
    ~ScopedSystem();
    ScopedSystem(const ScopedSystem&) = delete;
    ScopedSystem& operator=(const ScopedSystem&) = delete;

private:
    System* previous_;
};

inline MainQueue& mainQueue() { return current().mainQueue(); }
inline NotificationCenter& defaultCenter() { return current().defaultCenter(); }
inline NotificationCenter& workspaceCenter() { return current().workspaceCenter(); }
inline NotificationCenter& distributedCenter() { return current().distributedCenter(); }
inline ProcessInfo& processInfo() { return current().processInfo(); }
inline PowerSources& powerSources() { return current().powerSources(); }
inline BundleInfo& mainBundle() { return current().bundle(); }
inline LocalClock& localClock() { return current().localClock(); }
inline LoginItem& loginItem() { return current().loginItem(); }
// One line on the installed system's standard output.
inline void printLine(std::string_view line) { current().standardOutput().writeLine(line); }

}  // namespace sys
