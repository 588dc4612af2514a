// The single-instance socket's name: one per user and display, under the user's runtime folder;
// the claim on the instance: a lock only one holder gets, in the runtime folder or, where that
// cannot serve, a private per-user folder.
#include "platform/system/process/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

TEST(SingleInstance, SocketIsKeyedByUserAndDisplayUnderTheRuntimeFolder) {
    struct Case {
        sys::InstanceKey key;
        std::string name;
    };
    const std::string uid = std::to_string(::getuid());
    const Case cases[] = {
        {{"ann", ":0", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:0"},
        {{"ann", ":0.1", "", "/run/user/1000/", false}, "/run/user/1000/veltora-ann-x:0"},
        {{"ann", ":1", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:1"},
        {{"bob", ":0", "", "/run/user/1001", false}, "/run/user/1001/veltora-bob-x:0"},
        {{"ann", "host.example:10.0", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-xhost.example:10"},
        // One local server under each of its spellings is one instance.
        {{"ann", ":244", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:244"},
        {{"ann", "unix:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:244"},
        {{"ann", "unix:244.1", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:244"},
        {{"ann", "unix/:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:244"},
        {{"ann", "unix/unix:0244.0", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:244"},
        {{"ann", "/tmp/.X11-unix/X244", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-x:244"},
        // TCP may reach another server (a forwarded display on localhost): kept apart.
        {{"ann", "localhost:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-xlocalhost:244"},
        {{"ann", "tcp/localhost:244.0", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-xlocalhost:244"},
        {{"ann", "tcp/:244", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-xtcp_:244"},
        // What is no display name stays as it is, made a plain name.
        {{"ann", "nonsense", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-xnonsense"},
        {{"ann", "host::1", "", "/run/user/1000", false}, "/run/user/1000/veltora-ann-xhost::1"},
        {{"ann", ":0", "wayland-1", "/run/user/1000", true}, "/run/user/1000/veltora-ann-wayland-wayland-1"},
        {{"ann", ":0", "", "/run/user/1000", true}, "/run/user/1000/veltora-ann-wayland-wayland-0"},
        {{"ann", "", "/tmp/compositor/wl 0", "/run/user/1000", true}, "/run/user/1000/veltora-ann-wayland-_tmp_compositor_wl_0"},
        // Without a usable runtime folder a plain name, which the toolkit places itself.
        {{"ann", ":0", "", "", false}, "veltora-ann-x:0"},
        {{"ann", ":0", "", "relative", false}, "veltora-ann-x:0"},
        {{"", ":0", "", "/run/user/1000", false}, "/run/user/1000/veltora-" + uid + "-x:0"},
        {{"a/b", "", "", "/", false}, "/veltora-a_b-x"},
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
    sys::InstanceKey key(const std::string& runtimeDirectory) const { return {"ann", ":7", "", runtimeDirectory, false}; }
    sys::InstanceClaim claim(const std::string& runtimeDirectory) const {
        return sys::InstanceClaim::claim("veltora", key(runtimeDirectory), temporary());
    }
    std::string root;
};

TEST_F(InstanceClaimTest, OneHolderAtATimeThenTheNext) {
    sys::InstanceClaim first = claim(runtime());
    EXPECT_EQ(first.state(), sys::InstanceClaim::State::owner);
    EXPECT_EQ(first.socketPath(), runtime() + "/veltora-ann-x:7");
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
    std::filesystem::create_directory(runtime() + "/veltora-ann-x:7");  // a folder where the socket goes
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

}  // namespace
