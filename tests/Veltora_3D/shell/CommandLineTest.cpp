// The wallpaper's command line, where it finds its bundle (an installed copy before the build
// tree) and the bundle's information file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Veltora_3D/shell/CommandLine.h"

namespace {

using app::CommandLine;
namespace fs = std::filesystem;

// Each case runs parseCommandLine on its arguments and checks the action and the error text.
// Bundle, layer and quality are compared only when the action is run or version, because help and
// error lines leave them unchecked.
TEST(CommandLineTest, OptionsAndRefusals) {
    // Layer and quality have defaults, so most rows give only arguments, action, bundle and error.
    // A row that leaves them out expects the background layer and no forced quality.
    struct Case {
        std::vector<std::string> arguments;
        CommandLine::Action action;
        std::optional<fs::path> bundle;
        const char* error;
        CommandLine::Layer layer = CommandLine::Layer::background;
        std::optional<app::RenderQuality> quality = std::nullopt;
    };
    using Q = app::RenderQuality;
    // A repeated --layer keeps the last value, so bottom then background gives background. An
    // unknown option beside --version is still an error; of these cases only --help outranks a
    // refusal. An empty folder fails the same way whether it comes after '=' or as a separate
    // empty argument.
    const Case cases[] = {
        {{}, CommandLine::Action::run, std::nullopt, ""},
        {{"--bundle", "/opt/b"}, CommandLine::Action::run, "/opt/b", ""},
        {{"--bundle=/opt/b"}, CommandLine::Action::run, "/opt/b", ""},
        {{"--help"}, CommandLine::Action::help, std::nullopt, ""},
        {{"-h"}, CommandLine::Action::help, std::nullopt, ""},
        {{"--version"}, CommandLine::Action::version, std::nullopt, ""},
        {{"--bundle", "b", "--version"}, CommandLine::Action::version, "b", ""},
        // --help answers even beside something it would refuse.
        {{"--help", "--frobnicate"}, CommandLine::Action::help, std::nullopt, ""},
        {{"--frobnicate"}, CommandLine::Action::error, std::nullopt, "unknown option --frobnicate"},
        {{"-x"}, CommandLine::Action::error, std::nullopt, "unknown option -x"},
        {{"--version", "--bogus"}, CommandLine::Action::error, std::nullopt, "unknown option --bogus"},
        {{"extra"}, CommandLine::Action::error, std::nullopt, "unexpected argument extra"},
        {{"--bundle"}, CommandLine::Action::error, std::nullopt, "option --bundle needs a folder"},
        {{"--bundle="}, CommandLine::Action::error, std::nullopt, "option --bundle needs a folder"},
        {{"--bundle", ""}, CommandLine::Action::error, std::nullopt, "option --bundle needs a folder"},
        {{"--layer", "bottom"}, CommandLine::Action::run, std::nullopt, "", CommandLine::Layer::bottom},
        {{"--layer=bottom", "--bundle", "b"}, CommandLine::Action::run, "b", "", CommandLine::Layer::bottom},
        {{"--layer=bottom", "--layer", "background"}, CommandLine::Action::run, std::nullopt, ""},
        {{"--layer", "top"}, CommandLine::Action::error, std::nullopt, "option --layer needs 'background' or 'bottom', not 'top'"},
        {{"--layer"}, CommandLine::Action::error, std::nullopt, "option --layer needs 'background' or 'bottom'"},
        {{"--layer="}, CommandLine::Action::error, std::nullopt, "option --layer needs 'background' or 'bottom'"},
        {{"--quality", "light"}, CommandLine::Action::run, std::nullopt, "", CommandLine::Layer::background, Q::light},
        {{"--quality=full"}, CommandLine::Action::run, std::nullopt, "", CommandLine::Layer::background, Q::full},
        // Automatic is what no option gives; the option only forces one way.
        {{"--quality", "automatic"}, CommandLine::Action::error, std::nullopt, "option --quality needs 'full' or 'light', not 'automatic'"},
        {{"--quality"}, CommandLine::Action::error, std::nullopt, "option --quality needs 'full' or 'light'"},
    };
    for (const Case& c : cases) {
        std::string joined;
        // Each argument is bracketed so that an empty one still shows in the trace. For example,
        // {"--bundle", ""} traces as [--bundle][].
        for (const std::string& a : c.arguments) joined += "[" + a + "]";
        SCOPED_TRACE(joined);
        const CommandLine line = app::parseCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        // Help and error results are not checked for the other fields, so their rows may hold any
        // bundle, layer or quality.
        if (c.action != CommandLine::Action::error && c.action != CommandLine::Action::help) {
            EXPECT_EQ(line.bundle, c.bundle);
            EXPECT_EQ(line.layer, c.layer);
            EXPECT_EQ(line.quality, c.quality);
        }
        // The error is compared for every case, so each accepted line must also carry an empty
        // error string.
        EXPECT_EQ(line.error, c.error);
    }
    const std::string usage = app::usageText();
    // rfind starting at position 0 matches only at the very start, so the usage must begin with
    // this text, not merely contain it.
    EXPECT_EQ(usage.rfind("usage: veltora-wallpaper", 0), 0u);
    for (const char* option : {"--bundle DIR", "--layer LAYER", "--quality Q", "--help", "--version"}) EXPECT_NE(usage.find(option), std::string::npos) << option;
    // How to stop it and where its settings are, beside the options.
    for (const char* how : {"Quit in its status menu", "SIGTERM", "~/.config/veltora/defaults.json"}) {
        EXPECT_NE(usage.find(how), std::string::npos) << how;
    }
}

// Each test process gets its own temporary folder, named by its process id. It is wiped before and
// after every test, so folders left by an earlier run cannot pass for a bundle.
class BundleFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("veltora-command-line-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // A folder with both veltora and shaders subfolders counts as a bundle here. The test below
    // shows that shaders alone does not.
    fs::path makeBundle(const fs::path& folder) {
        fs::create_directories(folder / "veltora");
        fs::create_directories(folder / "shaders");
        return folder;
    }
    fs::path root_;
};

// With the executable at root/prefix/bin/veltora-wallpaper and id "veltora", the installed bundle
// is looked for at root/prefix/share/veltora. The build folder is used only when that is not a
// bundle.
TEST_F(BundleFolders, InstalledBundleBeforeTheBuildTreeAndTheGivenFolderBeforeBoth) {
    const fs::path build = makeBundle(root_ / "build" / "resources");
    const fs::path exe = root_ / "prefix" / "bin" / "veltora-wallpaper";
    // Not installed yet: the build tree's bundle.
    EXPECT_EQ(app::locateBundle(std::nullopt, exe, "veltora", build), build);
    // A share folder without a scene is not a bundle.
    fs::create_directories(root_ / "prefix" / "share" / "veltora" / "shaders");
    EXPECT_EQ(app::locateBundle(std::nullopt, exe, "veltora", build), build);
    const fs::path installed = makeBundle(root_ / "prefix" / "share" / "veltora");
    EXPECT_EQ(app::locateBundle(std::nullopt, exe, "veltora", build), installed);
    // No share/other-id folder exists, so an installed bundle under a different id is not found
    // and the build folder is returned.
    EXPECT_EQ(app::locateBundle(std::nullopt, exe, "other-id", build), build);
    // A given folder is taken as it is, bundle or not, so a mistyped one is reported, not replaced.
    EXPECT_EQ(app::locateBundle(fs::path("/no/such"), exe, "veltora", build), "/no/such");
    EXPECT_TRUE(app::isBundle(installed));
    EXPECT_FALSE(app::isBundle(root_ / "prefix"));
    // Inside the test binary the running executable is found, so its name comes back rather than
    // the fallback.
    EXPECT_EQ(app::runningExecutable("fallback").filename(), "shell_tests");
}

// A build bundle keeps icons/hicolor inside itself. An installed bundle at share/veltora maps to
// the sibling share/icons/hicolor.
TEST_F(BundleFolders, IconThemeOfTheBuildTreeInItsBundleAndOfAnInstallBesideIt) {
    const fs::path build = makeBundle(root_ / "build" / "resources");
    fs::create_directories(build / "icons" / "hicolor");
    EXPECT_EQ(app::iconThemeFolder(build), build / "icons" / "hicolor");
    // Installed, the theme is only under share/icons, where launchers and panels look for it.
    const fs::path installed = makeBundle(root_ / "prefix" / "share" / "veltora");
    EXPECT_EQ(app::iconThemeFolder(installed), root_ / "prefix" / "share" / "icons" / "hicolor");
    // A trailing separator must give the same folder, so the lookup cannot just take the parent of
    // the path as written.
    EXPECT_EQ(app::iconThemeFolder(installed / ""), root_ / "prefix" / "share" / "icons" / "hicolor") << "a given --bundle DIR/";
}

TEST_F(BundleFolders, InfoFileValuesAndAClearErrorForABadLine) {
    const fs::path bundle = makeBundle(root_ / "b");
    EXPECT_TRUE(app::readBundleInfo(bundle).empty()) << "no file: no values";
    // The comment and blank lines give no values, and the CR before LF is dropped. The empty value
    // is kept, and the split happens at the first '=' only, so Title keeps "a=b". That leaves four
    // values.
    std::ofstream(bundle / app::BUNDLE_INFO_FILE) << "# comment\n\nCFBundleName=Veltora\r\nCFBundleShortVersionString=1.0\n"
                                                     "CFBundleVersion=\nTitle=a=b\n";
    const auto values = app::readBundleInfo(bundle);
    EXPECT_EQ(values.at("CFBundleName"), "Veltora") << "a Windows line end is not part of the value";
    EXPECT_EQ(values.at("CFBundleShortVersionString"), "1.0");
    EXPECT_EQ(values.at("CFBundleVersion"), "");
    EXPECT_EQ(values.at("Title"), "a=b");
    EXPECT_EQ(values.size(), 4u);
    // The second line has no '=', so reading must fail and name that line.
    std::ofstream(bundle / app::BUNDLE_INFO_FILE) << "CFBundleName=Veltora\nversion 2\n";
    try {
        app::readBundleInfo(bundle);
        FAIL() << "a line without '=' is refused";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Info.txt, line 2"), std::string::npos) << e.what();
    }
}

// Each case makes the info file something other than a small regular file. readBundleInfo must
// then throw with a reason rather than try to read it.
TEST_F(BundleFolders, AnInfoFileThatIsNoSmallRegularFileIsRefusedUnread) {
    const fs::path bundle = makeBundle(root_ / "b");
    const fs::path file = bundle / app::BUNDLE_INFO_FILE;
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* expect;
    } cases[] = {
        // A FIFO without a writer would block even --version for ever; /dev/zero never ends.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "(it is a FIFO, not a regular file)"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "(it is a character device, not a regular file)"},
        {"a sparse file of 4 GB",
         [&] {
             std::ofstream(file) << "CFBundleName=Veltora\n";
             // resize_file extends the file to 4 << 30 = 4294967296 bytes without writing them.
             // The reported size is far past the 65536-byte limit, while little disk space is
             // used.
             fs::resize_file(file, std::uintmax_t{4} << 30);
         },
         "(it has 4294967296 bytes, more than the 65536 allowed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This clears the previous case's file. fs::remove returns false rather than throwing when
        // nothing is there, so the first pass is fine.
        fs::remove(file);
        c.make();
        try {
            app::readBundleInfo(bundle);
            FAIL() << "refused";
        } catch (const std::runtime_error& e) {
            // The whole message is fixed: "cannot read", the full path, then the parenthesised
            // reason.
            EXPECT_EQ(std::string(e.what()), "cannot read " + file.string() + " " + c.expect);
        }
    }
}

}  // namespace
