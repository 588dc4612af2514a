#pragma once
// How the process ends when it cannot run its orderly teardown: asked to quit by a signal while
// its main thread is busy starting (shader compilation, the first event, before the event loop),
// or left by its display. Decisions: SIGTERM, SIGINT and SIGHUP are caught before main runs and
// their handler only writes to two pipes: the main thread's event loop reads one and quits as
// "Quit" does; a watcher thread reads the other and, when the main thread has not taken the
// request within QUIT_GRACE_SECONDS, ends the process with status 0 itself. An abrupt end runs no
// destructor (what is saved is saved at each write, and GL objects are left to their context's
// end): it removes the one file registered for it (the instance socket) and calls _exit.

#include <functional>
#include <string>

namespace sys {

inline constexpr double QUIT_GRACE_SECONDS = 1.0;

// False when the signals could not be caught (no pipe could be had); the default actions remain.
bool quitSignalsCaught();
// The descriptor the main thread's event loop watches; readable once a quit was asked for.
int quitSignalDescriptor();
// Called by the main thread when it reads the descriptor: it quits in order from here on, and
// the watcher leaves it to do so.
void takeQuitRequest();
bool quitWasRequested();

// Registers the file an abrupt end removes (empty: none) and runs `create`, which makes it, so that
// no abrupt end falls between the two and leaves the file behind.
void removeAtAbruptEnd(const std::string& path, const std::function<void()>& create = {});
// Ends the process at once with `status`, from any thread (not from a signal handler).
[[noreturn]] void endAbruptly(int status);
// The same from a signal handler: standard output is not flushed (its lock may be held).
[[noreturn]] void endAbruptlyInSignalHandler(int status);

}  // namespace sys
