#include "platform/system/process/ProcessEnd.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace sys {
namespace {

using Clock = std::chrono::steady_clock;

// Plain storage, never destroyed: a library's exit() runs static destructors while the watcher
// may still end the process.
int mainPipe[2] = {-1, -1};
int watchPipe[2] = {-1, -1};
std::atomic<bool> caught{false};
std::atomic<bool> requested{false};
std::atomic<int> teardownStatus{0};

// The abrupt end and the registration of its file meet through two flags, not a lock: the ender
// sets `ending` and waits (bounded) while `registering`; the registrar sets `registering` and
// backs off when `ending`. Two buffers, so that the one the ender reads is always whole.
std::atomic<bool> ending{false};
std::atomic<bool> registering{false};
char registeredPaths[2][PATH_MAX];
std::atomic<int> registeredPath{-1};
thread_local bool insideRegistration = false;

constexpr char SIGNALLED = 's';
constexpr char TAKEN = 'k';
constexpr char TORN_DOWN = 't';

void onQuitSignal(int) {
    const int saved = errno;
    requested.store(true);
    const char byte = SIGNALLED;
    [[maybe_unused]] ssize_t a = ::write(mainPipe[1], &byte, 1);
    [[maybe_unused]] ssize_t b = ::write(watchPipe[1], &byte, 1);
    errno = saved;
}

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void watchQuitRequests() {
    bool signalled = false;
    Clock::time_point deadline = Clock::time_point::max();
    Clock::time_point signalledBy = Clock::time_point::max();  // the signal's whole bound
    int status = 0;
    const auto endBy = [&](Clock::time_point when, int withStatus) {
        if (when < deadline) deadline = when, status = withStatus;
    };
    for (;;) {
        int timeout = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) endAbruptly(status);
            timeout = static_cast<int>(left);
        }
        pollfd in{watchPipe[0], POLLIN, 0};
        if (::poll(&in, 1, timeout) <= 0) continue;
        char bytes[16];
        const ssize_t n = ::read(watchPipe[0], bytes, sizeof bytes);
        if (n == 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == SIGNALLED) {
                if (signalled) endAbruptly(0);
                signalled = true;
                signalledBy = after(QUIT_SECONDS);
                endBy(after(QUIT_TAKEN_SECONDS), 0);
            } else if (bytes[i] == TAKEN) {
                // The main thread is free to end in order: it has what is left of the signal's bound.
                if (signalledBy < Clock::time_point::max() && deadline < signalledBy) deadline = signalledBy;
            } else if (bytes[i] == TORN_DOWN) {
                // A signal from now on ends it at once.
                signalled = true;
                endBy(after(QUIT_SECONDS), teardownStatus.load());
            }
        }
    }
}

}  // namespace

bool catchQuitSignals() {
    if (caught.load()) return true;
    if (::pipe2(mainPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    if (::pipe2(watchPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    std::thread(watchQuitRequests).detach();
    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A peer gone (a display, a reader of standard output) is an error of the write, not the end.
    ::signal(SIGPIPE, SIG_IGN);
    caught.store(true);
    return true;
}

bool quitSignalsCaught() { return caught.load(); }
int quitSignalDescriptor() { return mainPipe[0]; }

void takeQuitRequest() {
    char bytes[16];
    while (mainPipe[0] >= 0 && ::read(mainPipe[0], bytes, sizeof bytes) > 0) {
    }
    const char byte = TAKEN;
    [[maybe_unused]] ssize_t n = ::write(watchPipe[1], &byte, 1);
}

bool quitWasRequested() { return requested.load(); }

void teardown(int status) {
    if (!caught.load()) return;
    teardownStatus.store(status);
    const char byte = TORN_DOWN;
    [[maybe_unused]] ssize_t n = ::write(watchPipe[1], &byte, 1);
}

void removeAtAbruptEnd(const std::string& path, const std::function<void()>& create) {
    registering.store(true);
    if (ending.load()) {
        // An abrupt end is under way on another thread: it ends the process before this is made.
        registering.store(false);
        for (;;) ::pause();
    }
    insideRegistration = true;
    if (path.empty() || path.size() >= PATH_MAX) {
        registeredPath.store(-1);
    } else {
        const int spare = registeredPath.load() == 0 ? 1 : 0;
        std::memcpy(registeredPaths[spare], path.c_str(), path.size() + 1);
        registeredPath.store(spare);
    }
    if (create) create();
    insideRegistration = false;
    registering.store(false);
}

void endAbruptly(int status) {
    ending.store(true);
    // The registration on another thread finishes first (bounded: it only makes one file).
    const timespec pause{0, 1'000'000};
    for (int waited = 0; !insideRegistration && registering.load() && waited < 1000; ++waited) ::nanosleep(&pause, nullptr);
    if (const int path = registeredPath.load(); path >= 0) ::unlink(registeredPaths[path]);
    ::_exit(status);
}

}  // namespace sys
