// The one reader of outside files: a regular file whole, anything else refused at once.
#include "platform/system/process/RegularFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/system/process/UnreadableFiles.h"

namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Naming the folder by process id keeps parallel test processes apart, and clearing it
        // first drops anything an earlier run under the same id left there.
        dir = fs::temp_directory_path() / ("regular-file-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(RegularFileTest, ReadsARegularFileWholeUpToItsKindsLimit) {
    std::ofstream(dir / "entry") << "[Desktop Entry]\n";
    std::string text, error;
    ASSERT_TRUE(sys::readRegularFile(dir / "entry", 16, text, error)) << error;
    EXPECT_EQ(text, "[Desktop Entry]\n");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(sys::readRegularFile(dir / "entry", 16, bytes, error)) << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Desktop Entry]\n");
    // The text is 16 bytes, 15 for the header plus the newline, so a limit of 15 refuses it; the
    // refusal also empties `bytes`, which the read above had filled.
    EXPECT_FALSE(sys::readRegularFile(dir / "entry", 15, bytes, error));
    EXPECT_EQ(error, "it has 16 bytes, more than the 15 allowed");
    EXPECT_TRUE(bytes.empty());
}

TEST_F(RegularFileTest, RefusesWhatIsNoRegularFileOrTooLongWithoutBlocking) {
    for (const auto& c : testfiles::unreadableFiles(1 << 20)) {
        SCOPED_TRACE(c.what);
        // Each case makes its own kind of thing at the same name, so the previous case's one is
        // removed first.
        fs::remove(dir / "file");
        c.make(dir / "file");
        std::vector<std::uint8_t> bytes;
        std::string error;
        // The limit is the same size the cases were built with, so each refusal is expected to
        // come from the case's kind or size.
        EXPECT_FALSE(sys::readRegularFile(dir / "file", 1 << 20, bytes, error));
        EXPECT_EQ(error, c.why);
        EXPECT_TRUE(bytes.empty());
    }
}

}  // namespace
