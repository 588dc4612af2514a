#pragma once
// How the process ends when it cannot, or may not, finish its orderly teardown: asked to quit by a
// signal while its main thread is busy (starting, or stuck in a teardown), or left by its display.
// Decisions:
// - SIGTERM, SIGINT and SIGHUP are caught from main's first act; their handler only writes to two
//   pipes. The main thread's event loop reads one and quits as "Quit" does; a watcher thread reads
//   the other and ends the process with status 0 unless the main thread took the request within
//   QUIT_TAKEN_SECONDS, and in any case once QUIT_SECONDS have passed since the signal. A main
//   thread that does not take it at once is inside a frame, which may take seconds on a software
//   rasteriser at a large size: that frame is abandoned, not awaited, and the orderly teardown is
//   kept for a main thread that is free to run it. A second quit signal ends it at once.
// - Once the event loop has ended (teardown()), the teardown has QUIT_SECONDS too.
// - SIGPIPE is ignored: a peer that went away is an error of the write, never a silent end.
// - One abrupt end: it removes the one file registered for it (the instance socket) and calls
//   _exit. It takes no lock and flushes nothing (standard output may be held by a reader that
//   never reads): it runs no destructor, since what is saved is saved at each write and GL objects
//   are left to their context's end.

#include <functional>
#include <string>

namespace sys {

// How long an asked-for end may take before the process is ended abruptly, and how soon the main
// thread takes a quit signal's request when it is free to end in order.
inline constexpr double QUIT_SECONDS = 1.0;
inline constexpr double QUIT_TAKEN_SECONDS = 0.25;

// Catches the quit signals and starts the watcher; false when no pipe could be had (the default
// actions then remain). Called once, from main, before anything that may take long.
bool catchQuitSignals();
bool quitSignalsCaught();
// The descriptor the main thread's event loop watches; readable once a quit was asked for.
int quitSignalDescriptor();
// Called by the main thread when it reads the descriptor: it has the quit's QUIT_SECONDS then.
void takeQuitRequest();
bool quitWasRequested();
// Called when the event loop has ended with `status`: the teardown from here on ends abruptly
// with that status when it outlasts QUIT_SECONDS, or at once on a quit signal.
void teardown(int status);

// Registers the file an abrupt end removes (empty: none) and runs `create`, which makes it, so that
// no abrupt end falls between the two and leaves the file behind. Paths of PATH_MAX bytes or more
// are not registered.
void removeAtAbruptEnd(const std::string& path, const std::function<void()>& create = {});
// Ends the process at once with `status`, from any thread or from a signal handler.
[[noreturn]] void endAbruptly(int status);

}  // namespace sys
