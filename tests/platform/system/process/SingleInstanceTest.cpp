// The single-instance socket's name: one per user id and display, under the user's runtime folder;
// the claim on the instance: a lock only one holder gets, in the runtime folder or, where that
// cannot serve, the user's cache folder and then private per-user folders no other user can bar;
// the running instance's socket, which serves later starts through floods, a process out of
// descriptors and its own removal.
#include "platform/system/process/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(SingleInstance, SocketIsKeyedByUserIdAndDisplayUnderTheRuntimeFolder) {
    struct Case {
        sys::InstanceKey key;
        std::string name;
    };
    const Case cases[] = {
        {{1000, ":0", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:0"},
        {{1000, ":0.1", "", "/run/user/1000/", false}, "/run/user/1000/veltora-1000-x:0"},
        {{1000, ":1", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:1"},
        {{1001, ":0", "", "/run/user/1001", false}, "/run/user/1001/veltora-1001-x:0"},
        {{1000, "host.example:10.0", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-xhost.example:10"},
        // One local server under each of its spellings is one instance.
        {{1000, ":244", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:244"},
        {{1000, "unix:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:244"},
        {{1000, "unix:244.1", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:244"},
        {{1000, "unix/:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:244"},
        {{1000, "unix/unix:0244.0", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:244"},
        {{1000, "/tmp/.X11-unix/X244", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-x:244"},
        // TCP may reach another server (a forwarded display on localhost): kept apart.
        {{1000, "localhost:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-xlocalhost:244"},
        {{1000, "tcp/localhost:244.0", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-xlocalhost:244"},
        {{1000, "tcp/:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-xtcp_:244"},
        // What is no display name stays as it is, made a plain name.
        {{1000, "nonsense", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-xnonsense"},
        {{1000, "host::1", "", "/run/user/1000", false}, "/run/user/1000/veltora-1000-xhost::1"},
        {{1000, ":0", "wayland-1", "/run/user/1000", true}, "/run/user/1000/veltora-1000-wayland-wayland-1"},
        {{1000, ":0", "", "/run/user/1000", true}, "/run/user/1000/veltora-1000-wayland-wayland-0"},
        {{1000, "", "/tmp/compositor/wl 0", "/run/user/1000", true}, "/run/user/1000/veltora-1000-wayland-_tmp_compositor_wl_0"},
        // Without a usable runtime folder a plain name, which the toolkit places itself.
        {{1000, ":0", "", "", false}, "veltora-1000-x:0"},
        {{1000, ":0", "", "relative", false}, "veltora-1000-x:0"},
        {{0, ":0", "", "/", false}, "/veltora-0-x:0"},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::singleInstanceSocketName("veltora", c.key), c.name) << c.name;
}

// A scratch folder with a runtime folder and a temporary folder in it.
class InstanceClaimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "instance-claim-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directory(runtime());
        std::filesystem::create_directory(temporary());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string runtime() const { return root + "/run"; }
    std::string temporary() const { return root + "/tmp"; }
    std::string privateFolder() const { return temporary() + "/veltora-" + std::to_string(::geteuid()); }
    sys::InstanceKey key(const std::string& runtimeDirectory) const { return {::geteuid(), ":7", "", runtimeDirectory, false}; }
    // Without a cache folder, as the temporary folders are tried.
    sys::InstanceClaim claim(const std::string& runtimeDirectory) const {
        return sys::InstanceClaim::claim("veltora", key(runtimeDirectory), {"", {temporary()}});
    }
    std::string root;
};

TEST_F(InstanceClaimTest, OneHolderAtATimeThenTheNext) {
    sys::InstanceClaim first = claim(runtime());
    EXPECT_EQ(first.state(), sys::InstanceClaim::State::owner);
    EXPECT_EQ(first.socketPath(), runtime() + "/veltora-" + std::to_string(::geteuid()) + "-x:7");
    sys::InstanceClaim second = claim(runtime());
    EXPECT_EQ(second.state(), sys::InstanceClaim::State::heldElsewhere);
    EXPECT_EQ(second.socketPath(), first.socketPath());
    EXPECT_FALSE(second.retry());
    { sys::InstanceClaim gone = std::move(first); }
    EXPECT_TRUE(second.retry());
    EXPECT_EQ(second.state(), sys::InstanceClaim::State::owner);
}

TEST_F(InstanceClaimTest, UnusableRuntimeFolderFallsBackToAPrivateFolderUnderAShortName) {
    const std::string tooLong = runtime() + "/" + std::string(100, 'l');
    std::filesystem::create_directory(tooLong);
    std::filesystem::create_directory(runtime() + "/veltora-" + std::to_string(::geteuid()) + "-x:7");  // a folder where the socket goes
    for (const std::string& runtimeDirectory : {std::string(), std::string("relative"), root + "/missing",
                                                std::string("/proc"), tooLong, runtime()}) {
        sys::InstanceClaim claimed = claim(runtimeDirectory);
        EXPECT_EQ(claimed.state(), sys::InstanceClaim::State::owner) << runtimeDirectory << ": " << claimed.error();
        EXPECT_EQ(claimed.socketPath(), privateFolder() + "/x:7") << runtimeDirectory;
        struct stat st{};
        ASSERT_EQ(::lstat(privateFolder().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // The same start while it holds the place hands over to it.
        EXPECT_EQ(claim(runtimeDirectory).state(), sys::InstanceClaim::State::heldElsewhere) << runtimeDirectory;
    }
}

TEST_F(InstanceClaimTest, APrivateFolderOpenToOthersIsMadePrivate) {
    ASSERT_EQ(::mkdir(privateFolder().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(privateFolder().c_str(), 0777), 0);
    EXPECT_EQ(claim("").state(), sys::InstanceClaim::State::owner);
    struct stat st{};
    ASSERT_EQ(::lstat(privateFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// What another user (or a mishap) left at the private folder's name is never used, nor touched:
// the next name serves, the same for every start, so that one of them runs and the others hand over.
TEST_F(InstanceClaimTest, APrivateFolderThatIsRefusedIsPassedOverForTheNextName) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;  // makes what is found at the folder's name
        bool needsRoot;
    };
    const Case cases[] = {
        {"a link to a folder", [this](const std::string& at) { std::filesystem::create_symlink(runtime(), at); }, false},
        {"a file", [](const std::string& at) { ::close(::open(at.c_str(), O_CREAT | O_WRONLY, 0600)); }, false},
        {"a FIFO as the lock",
         [](const std::string& at) {
             ::mkdir(at.c_str(), 0700);
             ::mkfifo((at + "/x:7.lock").c_str(), 0600);
         },
         false},
        {"a folder where the socket goes",
         [](const std::string& at) {
             ::mkdir(at.c_str(), 0700);
             ::mkdir((at + "/x:7").c_str(), 0700);
         },
         false},
        {"another user's folder",
         [](const std::string& at) {
             ::mkdir(at.c_str(), 0700);
             [[maybe_unused]] int ignored = ::chown(at.c_str(), 65534, 65534);
         },
         true},
    };
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;
        c.make(privateFolder());
        struct stat before{};
        ASSERT_EQ(::lstat(privateFolder().c_str(), &before), 0) << c.what;
        sys::InstanceClaim claimed = claim("");
        EXPECT_EQ(claimed.state(), sys::InstanceClaim::State::owner) << c.what << ": " << claimed.error();
        EXPECT_EQ(claimed.socketPath(), privateFolder() + "-1/x:7") << c.what;
        EXPECT_EQ(claim("").state(), sys::InstanceClaim::State::heldElsewhere) << c.what;
        struct stat after{};
        ASSERT_EQ(::lstat(privateFolder().c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        std::filesystem::remove_all(privateFolder());
        std::filesystem::remove_all(privateFolder() + "-1");
    }
    if (!root) GTEST_SKIP() << "a folder of another user needs root to make";
}

TEST_F(InstanceClaimTest, EveryPrivateFolderNameRefusedLeavesNoPlaceAndSaysWhy) {
    for (int suffix = 0; suffix < sys::PRIVATE_FOLDER_NAMES; ++suffix) {
        const std::string at = privateFolder() + (suffix == 0 ? "" : "-" + std::to_string(suffix));
        ::close(::open(at.c_str(), O_CREAT | O_WRONLY, 0600));
    }
    sys::InstanceClaim refused = claim("");
    EXPECT_EQ(refused.state(), sys::InstanceClaim::State::unavailable);
    EXPECT_NE(refused.error().find(privateFolder() + "' is not a folder"), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find("XDG_RUNTIME_DIR"), std::string::npos) << refused.error();
}

TEST(SingleInstance, TheUserIsTheUserIdWhateverTheEnvironmentNamesAndThePlacesFollowIt) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;  // a null value unsets
        std::string cache;
        std::vector<std::string> temporary;
    };
    const Case cases[] = {
        {{{"USER", "ann"}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}, {"TMPDIR", "/t"}}, "/c", {"/t", "/tmp"}},
        {{{"USER", "bob"}, {"XDG_CACHE_HOME", nullptr}, {"HOME", "/h/"}, {"TMPDIR", nullptr}}, "/h/.cache", {"/tmp"}},
        {{{"USER", nullptr}, {"XDG_CACHE_HOME", "relative"}, {"HOME", "/h"}, {"TMPDIR", "/tmp/"}}, "/h/.cache", {"/tmp"}},
        {{{"USER", ""}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}, {"TMPDIR", "relative"}}, "/c", {"/tmp"}},
    };
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"USER", "XDG_CACHE_HOME", "HOME", "TMPDIR"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    for (const Case& c : cases) {
        for (const auto& [name, value] : c.environment) value ? ::setenv(name, value, 1) : ::unsetenv(name);
        const sys::InstanceKey key = sys::instanceKeyFromEnvironment(false);
        EXPECT_EQ(key.uid, ::geteuid());
        const sys::PrivatePlaces places = sys::privatePlacesFromEnvironment();
        EXPECT_EQ(places.cacheFolder, c.cache);
        EXPECT_EQ(places.temporaryFolders, c.temporary);
    }
    for (const auto& [name, value] : saved) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

// Another user can take every name in the temporary folders, never the user's own cache folder; a
// base too long for the socket's path is passed over for the next, with nothing made in it.
TEST_F(InstanceClaimTest, TheCacheFolderComesFirstAndABaseTooLongIsPassedOver) {
    const bool asRoot = ::geteuid() == 0;
    for (int suffix = 0; suffix < sys::PRIVATE_FOLDER_NAMES; ++suffix) {
        const std::string at = privateFolder() + (suffix == 0 ? "" : "-" + std::to_string(suffix));
        ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
        // Another user's folders where root can make them, else folders holding no lock file.
        if (asRoot) {
            ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
        } else {
            ASSERT_EQ(::mkfifo((at + "/x:7.lock").c_str(), 0600), 0);
        }
    }
    const std::string cache = root + "/home/.cache";  // missing: it is made
    std::filesystem::create_directory(root + "/home");
    const std::string tooLong = root + "/" + std::string(200, 'l');
    std::filesystem::create_directory(tooLong);

    sys::InstanceClaim claimed = sys::InstanceClaim::claim("veltora", key(""), {cache, {temporary()}});
    EXPECT_EQ(claimed.state(), sys::InstanceClaim::State::owner) << claimed.error();
    const std::string folder = claimed.socketPath().substr(0, claimed.socketPath().rfind('/'));
    EXPECT_EQ(folder.rfind(cache + "/veltora-", 0), 0u) << claimed.socketPath();
    EXPECT_EQ(claimed.socketPath().substr(folder.size()), "/x:7");
    for (const std::string& made : {cache, folder}) {
        struct stat st{};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    EXPECT_EQ(sys::InstanceClaim::claim("veltora", key(""), {cache, {temporary()}}).state(),
              sys::InstanceClaim::State::heldElsewhere);

    // A long cache and a long temporary folder: the next temporary folder serves.
    const std::string other = root + "/other";
    std::filesystem::create_directory(other);
    sys::InstanceClaim past = sys::InstanceClaim::claim("veltora", key(""), {tooLong, {tooLong, other}});
    EXPECT_EQ(past.state(), sys::InstanceClaim::State::owner) << past.error();
    EXPECT_EQ(past.socketPath(), other + "/veltora-" + std::to_string(::geteuid()) + "/x:7");
    EXPECT_TRUE(std::filesystem::is_empty(tooLong));
    sys::InstanceClaim none = sys::InstanceClaim::claim("veltora", key(""), {tooLong, {tooLong}});
    EXPECT_EQ(none.state(), sys::InstanceClaim::State::unavailable);
    EXPECT_NE(none.error().find("would be longer than"), std::string::npos) << none.error();
}

// A later start as the program makes it: connect, send the request, go.
int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}
bool ask(const std::string& path) {
    const int fd = connectTo(path);
    const bool sent = fd >= 0 && ::write(fd, sys::REOPEN_REQUEST, std::strlen(sys::REOPEN_REQUEST)) > 0;
    if (fd >= 0) ::close(fd);
    return sent;
}

class InstanceServerTest : public InstanceClaimTest {
protected:
    void SetUp() override {
        InstanceClaimTest::SetUp();
        path = root + "/socket";
        std::string error;
        ASSERT_TRUE(server.listen(path, error)) << error;
    }
    // Serves as the event loop does until `wanted` requests came, or a bound far beyond the
    // server's pauses passed; the requests served.
    int serveUntil(int wanted, double seconds = 20) {
        int served = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (served < wanted && std::chrono::steady_clock::now() < end) {
            pollfd ready{server.descriptor(), POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) served += server.serve();
        }
        return served;
    }
    std::string path;
    sys::InstanceServer server;
};

TEST_F(InstanceServerTest, ARequestIsServedAndAnythingElseIsClosed) {
    ASSERT_TRUE(ask(path));
    EXPECT_EQ(serveUntil(1), 1);
    for (const char* other : {"hello\n", "", "reop"}) {
        const int fd = connectTo(path);
        ASSERT_GE(fd, 0);
        if (*other) {
            ASSERT_GT(::write(fd, other, std::strlen(other)), 0);
        }
        ::shutdown(fd, SHUT_WR);
        // Served until the server has closed it: no request came of it.
        int served = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (pollfd closed{fd, POLLIN, 0}; ::poll(&closed, 1, 0) == 0 && std::chrono::steady_clock::now() < end;) {
            served += serveUntil(1, 0.05);
        }
        EXPECT_EQ(served, 0) << other;
        char byte;
        EXPECT_EQ(::read(fd, &byte, 1), 0) << other << ": closed by the server";
        ::close(fd);
    }
    server.close();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path))) << "the socket is removed at the end";
}

// A client of the same user holding more connections than the process may have descriptors:
// the server holds a few of them, and a later start is served while they are held and after.
TEST_F(InstanceServerTest, ConnectionsHeldPastTheDescriptorLimitLeaveLaterStartsServed) {
    constexpr int HELD = 1100;
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 2 * HELD) GTEST_SKIP() << "the hard descriptor limit is low";
    limit.rlim_cur = 2 * HELD + 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> held;
    for (int i = 0; i < HELD; ++i) {
        const int fd = connectTo(path);
        ASSERT_GE(fd, 0) << i;
        held.push_back(fd);
        if (i % 32 == 0) server.serve();
    }
    ASSERT_TRUE(ask(path));
    EXPECT_EQ(serveUntil(1), 1) << "while they are held";
    int closedByServer = 0;
    for (int fd : held) {
        pollfd end{fd, POLLIN, 0};
        if (::poll(&end, 1, 0) == 1 && (end.revents & (POLLIN | POLLHUP))) ++closedByServer;
    }
    EXPECT_GE(closedByServer, HELD - sys::INSTANCE_CLIENTS_HELD);
    for (int fd : held) ::close(fd);
    ASSERT_TRUE(ask(path));
    EXPECT_EQ(serveUntil(1), 1) << "once they are let go";
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

// The process out of descriptors (its accept fails): the server pauses, the starts stay queued,
// and it serves them once descriptors are to be had again.
TEST_F(InstanceServerTest, OutOfDescriptorsItPausesAndThenServesTheQueuedStarts) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ask(path));
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
    limit.rlim_cur = std::min(limit.rlim_cur, open + 16);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(server.descriptor())) >= 0;) fillers.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    int served = 0;
    for (int turn = 0; turn < 3; ++turn) served += server.serve();
    EXPECT_EQ(served, 0);
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(serveUntil(3), 3);
}

TEST_F(InstanceServerTest, ASocketRemovedOrReplacedIsMadeAgain) {
    for (const char* what : {"removed", "replaced by another socket"}) {
        ASSERT_EQ(::unlink(path.c_str()), 0) << what;
        if (std::string(what) != "removed") {
            // A socket nobody listens on.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
        }
        // Followed through the folder's changes: served well within the bound.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ask(path) && std::chrono::steady_clock::now() < end) serveUntil(1, 0.1);
        EXPECT_EQ(serveUntil(1), 1) << what;
    }
}

}  // namespace
