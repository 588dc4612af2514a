// The process's end when its main thread does not end it: a quit signal nobody takes, a teardown
// that hangs, a second signal; each in a child process, which ends with the expected status and
// without the file registered for its end. Registering files leaves nothing to leak.
#include "platform/system/process/ProcessEnd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Runs `body` in a child that then waits for its end; the child's exit status, or -1 when it did
// not end by itself within a bound far beyond QUIT_SECONDS (a loaded machine), or -2 on a signal.
template <typename Body>
int childStatus(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        for (;;) ::pause();
    }
    int status = 0;
    for (int tenths = 0; tenths < 600; ++tenths) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        ::usleep(100'000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

class ProcessEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "process-end-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Registers `file` for the abrupt end and makes it.
    static void registerMade(const std::string& file) {
        sys::removeAtAbruptEnd(file, [&] { ::close(::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); });
    }
    std::string root;
};

TEST_F(ProcessEndTest, WhatTheMainThreadDoesNotEndEndsAbruptlyWithoutItsFile) {
    struct Case {
        const char* what;
        int teardownStatus;  // -1: no teardown begun
        int signals;
        int status;
    };
    const Case cases[] = {
        {"a quit signal the main thread never takes", -1, 1, 0},
        {"a teardown that hangs", 3, 0, 3},
        {"a quit signal during a teardown that hangs", 3, 1, 0},
    };
    for (const Case& c : cases) {
        const std::string file = root + "/socket";
        const int status = childStatus([&] {
            if (!sys::catchQuitSignals()) ::_exit(100);
            registerMade(file);
            if (c.teardownStatus >= 0) sys::teardown(c.teardownStatus);
            for (int i = 0; i < c.signals; ++i) ::raise(SIGTERM);
        });
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
    }
}

// A main thread that takes the quit's request is free to end in order, for longer than a busy one
// (inside a frame) is given to take it.
TEST_F(ProcessEndTest, AQuitTakenLeavesTheMainThreadItsOrderlyEnd) {
    const int status = childStatus([] {
        if (!sys::catchQuitSignals()) ::_exit(100);
        ::raise(SIGTERM);
        pollfd quit{sys::quitSignalDescriptor(), POLLIN, 0};
        if (::poll(&quit, 1, 10'000) != 1) ::_exit(101);
        sys::takeQuitRequest();
        const auto orderly = std::chrono::duration<double>(2 * sys::QUIT_TAKEN_SECONDS);
        static_assert(2 * sys::QUIT_TAKEN_SECONDS < sys::QUIT_SECONDS);
        std::this_thread::sleep_for(orderly);
        ::_exit(7);
    });
    EXPECT_EQ(status, 7);
}

TEST_F(ProcessEndTest, TheLastRegisteredFileIsTheOneRemoved) {
    const std::string first = root + "/first", second = root + "/second";
    const int status = childStatus([&] {
        registerMade(first);
        registerMade(second);
        sys::endAbruptly(4);
    });
    EXPECT_EQ(status, 4);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(ProcessEndTest, AWriteToAPeerThatWentAwayIsAnErrorNotTheEnd) {
    const int status = childStatus([] {
        if (!sys::catchQuitSignals()) ::_exit(100);
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(101);
        ::close(ends[0]);
        const char byte = 0;
        ::_exit(::write(ends[1], &byte, 1) < 0 && errno == EPIPE ? 5 : 102);
    });
    EXPECT_EQ(status, 5);
}

// Under the leak checker a registration that is replaced or cleared leaves nothing behind, so
// that an orderly end stays a clean one.
TEST_F(ProcessEndTest, RegistrationsLeaveNothingToLeak) {
    registerMade(root + "/a");
    registerMade(root + "/b");
    sys::removeAtAbruptEnd({});
    sys::removeAtAbruptEnd({}, [] {});
    SUCCEED();
}

}  // namespace
