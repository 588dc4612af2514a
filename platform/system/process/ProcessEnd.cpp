#include "platform/system/process/ProcessEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace sys {
namespace {

// Never destroyed: an exit() from a library runs static destructors while the watcher may wait.
int mainPipe[2] = {-1, -1};
int watchPipe[2] = {-1, -1};
std::atomic<bool> requested{false};
std::atomic<bool> taken{false};
std::atomic<const char*> abruptPath{nullptr};
std::recursive_mutex& abruptMutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

void onQuitSignal(int) {
    const int saved = errno;
    requested.store(true);
    const char byte = 1;
    [[maybe_unused]] ssize_t a = ::write(mainPipe[1], &byte, 1);
    [[maybe_unused]] ssize_t b = ::write(watchPipe[1], &byte, 1);
    errno = saved;
}

void watchQuitRequests() {
    for (;;) {
        char byte;
        const ssize_t n = ::read(watchPipe[0], &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(QUIT_GRACE_SECONDS);
        while (!taken.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!taken.load()) endAbruptly(0);
    }
}

const bool caught = [] {
    if (::pipe2(mainPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(watchPipe, O_CLOEXEC) != 0) return false;
    ::fcntl(watchPipe[1], F_SETFL, O_NONBLOCK);
    abruptMutex();
    std::thread(watchQuitRequests).detach();
    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return true;
}();

}  // namespace

bool quitSignalsCaught() { return caught; }
int quitSignalDescriptor() { return mainPipe[0]; }

void takeQuitRequest() {
    char bytes[16];
    while (::read(mainPipe[0], bytes, sizeof bytes) > 0) {
    }
    taken.store(true);
}

bool quitWasRequested() { return requested.load(); }

void removeAtAbruptEnd(const std::string& path, const std::function<void()>& create) {
    std::lock_guard lock(abruptMutex());
    abruptPath.store(path.empty() ? nullptr : ::strdup(path.c_str()));
    if (create) create();
}

void endAbruptly(int status) {
    abruptMutex().lock();  // held to the end: the registered file is not being made meanwhile
    if (const char* path = abruptPath.load()) ::unlink(path);
    std::fflush(stdout);
    ::_exit(status);
}

void endAbruptlyInSignalHandler(int status) {
    if (const char* path = abruptPath.load()) ::unlink(path);
    ::_exit(status);
}

}  // namespace sys
