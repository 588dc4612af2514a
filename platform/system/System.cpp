/*
 * Keeps the installed system in an atomic pointer and falls back to a never-destroyed headless
 * system when none is set. Installing also points the rx main scheduler at the current system's
 * main queue.
 */
#include "platform/system/System.h"

#include <atomic>

#include "platform/system/headless/HeadlessSystem.h"
#include "platform/system/process/NeverDestroyed.h"

namespace sys {

namespace {

std::atomic<System*> installed{nullptr};

System& fallback() {
    // Never destroyed: callers may reach it from static destructors.
    static NeverDestroyed<HeadlessSystem> system;
    return *system;
}

}  // namespace

void install(System* system) {
    installed.store(system);
    // current() is used rather than the argument, so installing null points the scheduler at the
    // fallback's queue.
    rx::setMainScheduler(&current().mainQueue());
}

System& current() {
    System* system = installed.load();
    return system ? *system : fallback();
}

ScopedSystem::ScopedSystem(System& system) : previous_(installed.load()) { install(&system); }

ScopedSystem::~ScopedSystem() { install(previous_); }

}  // namespace sys
