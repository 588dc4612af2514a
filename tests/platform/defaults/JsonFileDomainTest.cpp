// The live file domain: the JSON form, atomic replacement, and files that cannot be used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/defaults/live/Json.h"
#include "platform/defaults/live/JsonFileDomain.h"

namespace {

namespace fs = std::filesystem;
using defaults::DefaultsError;
using defaults::Entries;
using defaults::JsonFileDomain;
using defaults::UserDefaults;
using defaults::Value;
using ::testing::HasSubstr;

// Reads the file as raw bytes, so invalid UTF-8 and a byte order mark come back unchanged. If the
// file cannot be opened, the stream inserts nothing and the result is empty.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the missing folders first, so a test can place a file anywhere under dir in one call.
// Binary mode writes the bytes exactly as given, including the ones that are not UTF-8.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Gives each test a fresh folder and the settings path inside it, and can list the copies the
// domain sets aside.
class JsonFileDomainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id plus a per-process count gives each test its own folder. Test processes
        // running side by side, and repeated tests in one process, never share files; remove_all
        // clears anything left by an earlier run that had the same pid.
        static int counter = 0;
        dir = fs::temp_directory_path() / ("defaults-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        // The file sits two folders below dir, so tests can check that save creates "app", and can
        // block it by putting a file in its place.
        file = dir / "app" / "defaults.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Lists the files whose names begin with "defaults.json.bad-"; rfind from position 0 is a
    // prefix test. directory_iterator throws when the folder is missing, so tests call this only
    // once the folder exists.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(file.parent_path())) {
            if (e.path().filename().string().rfind("defaults.json.bad-", 0) == 0) out.push_back(e.path());
        }
        return out;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(JsonFileDomainTest, EveryKindRoundTripsAsTheKindItWas) {
    // One entry of each kind at its hardest value. The smallest int64 is written as minus max
    // minus one because its magnitude does not fit an int64 literal. 0.1 and 5e-324 need every
    // digit to round-trip, and the text has every character JSON must escape. The empty name holds
    // an empty text.
    const Entries entries{
        {"b", true},
        {"whole", 60.0},
        {"i", std::int64_t{-9223372036854775807 - 1}},
        {"d", 0.1},
        {"tiny", 5e-324},
        {"t", std::string("quote\" back\\ tab\t nl\n ctl\x01 \xc3\xa9")},
        {"", std::string()},
    };
    JsonFileDomain domain(file);
    domain.save(entries);
    EXPECT_EQ(JsonFileDomain(file).load().entries, entries);
    EXPECT_TRUE(JsonFileDomain(file).load().problems.empty());
    // A whole double is written with ".0", so 60.0 reads back as a double and not as the integer
    // 60.
    EXPECT_THAT(readFile(file), HasSubstr("\"whole\": 60.0"));
}

TEST_F(JsonFileDomainTest, MissingFileLoadsEmptyAndSaveCreatesItsFolder) {
    JsonFileDomain domain(file);
    auto loaded = domain.load();
    EXPECT_TRUE(loaded.entries.empty());
    EXPECT_TRUE(loaded.problems.empty());
    domain.save({{"fps", std::int64_t{20}}});
    // Expects the exact layout: two-space indent, one member per line and a final newline.
    EXPECT_EQ(readFile(file), "{\n  \"fps\": 20\n}\n");
    // After a good save nothing is left at the temporary path.
    EXPECT_FALSE(fs::exists(domain.temporaryFile()));
}

TEST_F(JsonFileDomainTest, FailedSaveLeavesTheOldFileWholeAndNamesThePath) {
    JsonFileDomain domain(file);
    domain.save({{"fps", std::int64_t{20}}});
    const std::string before = readFile(file);
    // A folder at that path makes the first step of the save fail, before the real file is
    // touched.
    fs::create_directories(domain.temporaryFile());  // the temporary file cannot be created
    try {
        domain.save({{"fps", std::int64_t{60}}});
        FAIL() << "save reported success";
    } catch (const DefaultsError& e) {
        // The error names the temporary path, which is where the failure happened, not the
        // settings file.
        EXPECT_THAT(e.what(), HasSubstr(domain.temporaryFile().string()));
    }
    // The old content is intact, which shows that save writes the temporary file and replaces the
    // real one only on success.
    EXPECT_EQ(readFile(file), before);
}

TEST_F(JsonFileDomainTest, SaveIntoAFolderThatCannotBeMadeFails) {
    // A regular file named "app" stands where the parent folder must go, so creating the folders
    // fails and save throws DefaultsError.
    writeFile(dir / "app", "a file where the folder should be");
    JsonFileDomain domain(file);
    EXPECT_THROW(domain.save({{"fps", std::int64_t{60}}}), DefaultsError);
}

TEST_F(JsonFileDomainTest, CorruptFileIsMovedAsideWithAClearErrorAndNotOverwritten) {
    struct Case {
        const char* text;
        const char* expect;
    };
    // Each case pairs file content with a phrase the error must hold. Columns count from 1. In
    // {"fps": 30,} the closing brace is the 12th character, where a member name was due. In {"a":
    // 01} the number ends after 0, and the 1 at column 8 is where '}' was expected. Input that
    // stops early is reported "at the end".
    const Case cases[] = {
        {"{\"fps\": 30,\n \"clockFont\": \"Bal", "unterminated text at the end"},
        {"", "expected an object of settings ('{') at the end"},
        {"[1, 2]", "expected an object of settings ('{') at line 1, column 1"},
        {"{\"fps\": 30,}", "expected a member name in double quotes at line 1, column 12"},
        {"{\"fps\": 30}\ngarbage", "unexpected text after the object at line 2, column 1"},
        {"{\"a\": tru}", "expected a value at line 1, column 7"},
        {"{\"a\": 01}", "expected '}' at line 1, column 8"},
        {"{\"a\": \"\\q\"}", "unknown escape in a text at line 1, column 9"},
        {"{\"a\": 1.}", "expected a digit after the decimal point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from an empty folder, so asideFiles finds only this case's copy.
        fs::remove_all(dir);
        writeFile(file, c.text);
        std::vector<std::string> errors;
        // The store loads the file as it is built and passes each error line to the callback.
        UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
        EXPECT_TRUE(store.persistentEntries().empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], HasSubstr(file.string()));
        EXPECT_THAT(errors[0], HasSubstr(c.expect));
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_THAT(errors[0], HasSubstr(aside[0].string()));
        EXPECT_EQ(readFile(aside[0]), c.text);  // nothing lost
        // The corrupt file is moved, not copied: the aside copy holds its bytes and the settings
        // path is free.
        EXPECT_FALSE(fs::exists(file));
        store.set("fps", std::int64_t{60});  // the next write makes a fresh file
        EXPECT_EQ(readFile(aside[0]), c.text);
        EXPECT_EQ(JsonFileDomain(file).load().entries, (Entries{{"fps", std::int64_t{60}}}));
    }
}

TEST_F(JsonFileDomainTest, EntriesOfOtherKindsAreLeftOutNamedAndKeptInACopy) {
    // Holds an array, a null, an object and 1e999, which does not fit a double. It also holds two
    // entries the store can keep.
    const std::string text = R"({"fps": 60, "list": [1, {"x": null}], "nothing": null, "obj": {}, "big": 1e999, "ok": "yes"})";
    writeFile(file, text);
    std::vector<std::string> errors;
    UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
    EXPECT_EQ(store.persistentEntries(), (Entries{{"fps", std::int64_t{60}}, {"ok", std::string("yes")}}));
    // Every refused entry goes into a single message, each named with its kind.
    ASSERT_EQ(errors.size(), 1u);
    for (const char* part : {"\"list\" (an array)", "\"nothing\" (null)", "\"obj\" (an object)", "\"big\" (a number out of range)"}) {
        EXPECT_THAT(errors[0], HasSubstr(part));
    }
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), text);
    // A copy is made, but the original is not moved, because the file itself parses.
    EXPECT_EQ(readFile(file), text);  // left in place until the next write
}

TEST_F(JsonFileDomainTest, TextEscapesAndLargeIntegersParse) {
    // The surrogate pair becomes one four-byte sequence. A lone high surrogate followed by x
    // becomes a replacement sequence and the x is kept. -0 becomes the integer 0, an exponent
    // makes 2E+2 the double 200.0, and an integer beyond int64 becomes the double 1e20.
    auto parsed = defaults::json::parse(R"({"u": "\u00e9\ud83d\ude00\/", "lone": "\ud800x", "n": -0, "e": 2E+2, "big": 99999999999999999999})");
    EXPECT_EQ(parsed.entries.at("u"), Value(std::string("\xc3\xa9\xf0\x9f\x98\x80/")));
    EXPECT_EQ(parsed.entries.at("lone"), Value(std::string("\xef\xbf\xbdx")));
    EXPECT_EQ(parsed.entries.at("n"), Value(std::int64_t{0}));
    EXPECT_EQ(parsed.entries.at("e"), Value(200.0));
    EXPECT_EQ(parsed.entries.at("big"), Value(1e20));
}

// A settings file is JSON, which is UTF-8: a text or a name that is not is an entry no setting
// can hold (its default stays, one line says so), and what the store writes always reads back.
TEST_F(JsonFileDomainTest, TextThatIsNotUtf8IsRefusedAndNeverWritten) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case invalid[] = {
        {"a lone continuation byte", "\x80"},
        {"an overlong slash", "\xc0\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf"},
        {"a surrogate", "\xed\xa0\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80"},
        {"a sequence cut short", "\xe2\x82"},
        {"a byte no sequence starts with", "\xff"},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.what);
        // The same bad bytes go into a text value and into a member name, next to a valid
        // four-byte entry that must survive.
        writeFile(file, "{\"font\": \"A" + c.bytes + "B\", \"n" + c.bytes + "\": 1, \"ok\": \"\xf0\x9f\x98\x80\"}");
        {
            std::vector<std::string> errors;
            UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
            // "font" is refused, so its registered default is what object() returns.
            store.registerDefaults({{"font", std::string("Default")}});
            EXPECT_EQ(store.persistentEntries(), (Entries{{"ok", std::string("\xf0\x9f\x98\x80")}}));
            EXPECT_EQ(store.object("font"), Value(std::string("Default")));
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_THAT(errors[0], HasSubstr("\"font\" (a text that is not UTF-8)"));
            EXPECT_THAT(errors[0], HasSubstr("(a name that is not UTF-8)"));
            // The message leaves the bad bytes out, so it can be printed or logged as UTF-8.
            EXPECT_EQ(errors[0].find(c.bytes), std::string::npos) << "the line itself is UTF-8";
            // In memory, texts and names may hold invalid bytes. On save each invalid byte is
            // written as one replacement sequence, as the loop below builds the expectation.
            store.set("typed", std::string("C" + c.bytes + "D"));
            store.set("E" + c.bytes, std::int64_t{2});
        }
        std::string replaced;
        // One three-byte replacement per bad byte: the four-byte case above U+10FFFF expects four
        // of them, that is 12 bytes.
        for (std::size_t i = 0; i < c.bytes.size(); ++i) replaced += "\xef\xbf\xbd";
        // The block has ended, so the store is gone, and this reads what it wrote.
        const auto reread = JsonFileDomain(file).load();
        EXPECT_TRUE(reread.problems.empty()) << reread.problems.front();
        // The refused "font" and the bad name are absent: the store drops them and never writes
        // them back.
        EXPECT_EQ(reread.entries, (Entries{{"ok", std::string("\xf0\x9f\x98\x80")},
                                           {"typed", std::string("C" + replaced + "D")},
                                           {"E" + replaced, std::int64_t{2}}}));
        fs::remove_all(dir);
    }
}

TEST_F(JsonFileDomainTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // One hundred thousand nested arrays would exhaust the stack of a recursive parser, so parse
    // must stop at its 64-level limit and throw.
    std::string text = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        defaults::json::parse(text);
        FAIL() << "accepted";
    } catch (const DefaultsError& e) {
        EXPECT_THAT(e.what(), HasSubstr("nesting deeper than 64 levels"));
    }
}

TEST_F(JsonFileDomainTest, DefaultFileFollowsTheConfigurationFolderRules) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied into strings because setenv may overwrite the storage getenv pointed
    // to.
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    ::setenv("HOME", "/home/u", 1);
    // An absolute XDG_CONFIG_HOME is used as it stands, followed by the application folder and
    // defaults.json.
    EXPECT_EQ(JsonFileDomain::defaultFile("veltora"), fs::path("/x/conf/veltora/defaults.json"));
    ::setenv("XDG_CONFIG_HOME", "relative/conf", 1);  // not absolute: ignored, as the rules say
    // A relative value falls back to HOME/.config, as does an unset one.
    EXPECT_EQ(JsonFileDomain::defaultFile("veltora"), fs::path("/home/u/.config/veltora/defaults.json"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(JsonFileDomain::defaultFile("veltora"), fs::path("/home/u/.config/veltora/defaults.json"));
    ::unsetenv("HOME");
    // With neither variable set there is no folder to use, so defaultFile throws.
    EXPECT_THROW(JsonFileDomain::defaultFile("veltora"), DefaultsError);
    ::setenv("HOME", "/home/u", 1);
    // These names do not name one folder under the configuration folder, so each one is refused.
    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_THROW(JsonFileDomain::defaultFile(bad), DefaultsError) << bad;

    // Restores the environment so that later tests see what the process started with.
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST_F(JsonFileDomainTest, ASymbolicLinkToTheFileStaysALink) {
    fs::path real = dir / "dotfiles" / "defaults.json";
    writeFile(real, "{}");
    fs::create_directories(file.parent_path());
    // file is now a link to a regular file in another folder.
    fs::create_symlink(real, file);
    JsonFileDomain(file).save({{"fps", std::int64_t{60}}});
    // The save writes through the link, so the link survives and the file it points to gets the
    // new content.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(readFile(real), "{\n  \"fps\": 60\n}\n");
}

TEST_F(JsonFileDomainTest, InstalledStandardStoreLivesInTheConfigurationFolder) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // XDG_CONFIG_HOME points at dir, so the store's path "dir/app/defaults.json" equals the
    // fixture's file.
    auto store = defaults::installStandardJsonFileStore("app");
    EXPECT_EQ(&UserDefaults::standard(), store.get());
    UserDefaults::standard().set("clockFont", std::string("Virgo 01"));
    EXPECT_EQ(JsonFileDomain(file).load().entries, (Entries{{"clockFont", std::string("Virgo 01")}}));
    // Puts back an in-memory standard store, so later tests never write into this folder, which
    // TearDown removes.
    UserDefaults::setStandard(UserDefaults::inMemory());
    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(JsonFileDomainTest, StoreOnTheFileKeepsWritesAcrossARestart) {
    {
        // The inner scope destroys the store before it is reopened. The registered default is not
        // written, and the removed "display" is not either, so only clockOpacity remains.
        UserDefaults store(std::make_shared<JsonFileDomain>(file));
        store.registerDefaults({{"fps", std::int64_t{30}}});
        store.set("clockOpacity", 0.7);
        store.set("display", std::string("X"));
        store.remove("display");
    }
    UserDefaults again(std::make_shared<JsonFileDomain>(file));
    EXPECT_EQ(again.persistentEntries(), (Entries{{"clockOpacity", 0.7}}));
}

TEST_F(JsonFileDomainTest, LoadRemovesTheTemporaryFilesOfSavesWhoseProcessIsGone) {
    // The child exits at once. Once waitpid has reaped it, its pid is free.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // its pid now names no process
    const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    writeFile(file, "{\"fps\": 60}");
    // Only a name of exactly the form "defaults.json.<pid>.tmp" whose pid is gone is removed. The
    // others differ in the pid (it runs, is not a number, or is empty), in the base name, or in an
    // extra suffix.
    const std::vector<std::string> removed = {"defaults.json." + dead + ".tmp"};
    const std::vector<std::string> kept = {"defaults.json." + alive + ".tmp",  // a save that may be running
                                           "defaults.json.abc.tmp", "defaults.json..tmp", "other.json." + dead + ".tmp",
                                           "defaults.json." + dead + ".tmp.old", "defaults.json"};
    // The leftover holds cut-off JSON, so the load below also shows that it is never read.
    for (const auto& name : removed) writeFile(file.parent_path() / name, "{\"fps\": 2");
    for (const auto& name : kept) {
        if (name != "defaults.json") writeFile(file.parent_path() / name, "x");
    }
    const auto loaded = JsonFileDomain(file).load();
    EXPECT_EQ(loaded.entries, (Entries{{"fps", std::int64_t{60}}}));
    EXPECT_TRUE(loaded.problems.empty());
    for (const auto& name : removed) EXPECT_FALSE(fs::exists(file.parent_path() / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(file.parent_path() / name)) << name;
}

TEST_F(JsonFileDomainTest, SaveKeepsTheFileModeAndMakesANewFilePrivate) {
    const mode_t oldMask = ::umask(0);  // the mode comes from the rule, not from the umask
    struct Case {
        std::optional<fs::perms> before;
        fs::perms after;
    };
    // A new file gets owner read and write only. An existing file keeps its mode, including group
    // read.
    const Case cases[] = {
        {std::nullopt, fs::perms::owner_read | fs::perms::owner_write},
        {fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_read | fs::perms::owner_write},
        {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir);
        if (c.before) {
            writeFile(file, "{}");
            fs::permissions(file, *c.before);
        }
        JsonFileDomain(file).save({{"fps", std::int64_t{60}}});
        EXPECT_EQ(fs::status(file).permissions(), c.after) << (c.before ? "existing file" : "new file");
    }
    // Through a link the mode of the file it points to is kept.
    fs::remove_all(dir);
    const fs::path real = dir / "dotfiles" / "defaults.json";
    writeFile(real, "{}");
    // The mode is set on the target, and after the save it must still be there.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directories(file.parent_path());
    fs::create_symlink(real, file);
    JsonFileDomain(file).save({{"fps", std::int64_t{60}}});
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ::umask(oldMask);
}

TEST_F(JsonFileDomainTest, AFileRefusedOnEveryStartIsKeptAsideOncePerContent) {
    const std::string unsupported = R"({"fps": 60, "list": [1]})";
    writeFile(file, unsupported);
    std::vector<std::string> errors;
    // Each loop builds a store, which loads the refused file once, as a program start would.
    for (int start = 0; start < 5; ++start) {
        UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
    }
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // Five starts give five errors but only one copy, because a copy is made once per content, and
    // each error names that copy.
    ASSERT_EQ(errors.size(), 5u);
    for (const auto& e : errors) EXPECT_THAT(e, HasSubstr(aside[0].string()));
    EXPECT_EQ(readFile(aside[0]), unsupported);

    // Other content is another copy; a corrupt file already kept is not kept again.
    writeFile(file, R"({"fps": 30, "list": [2]})");
    JsonFileDomain(file).load();
    EXPECT_EQ(asideFiles().size(), 2u);
    // A corrupt file is moved away at each start, so it is written again each time. Only one copy
    // exists for its content, making three in all, and the message says the content is already
    // kept.
    const std::string corrupt = "{\"fps\": 3";
    for (int start = 0; start < 3; ++start) {
        writeFile(file, corrupt);
        errors.clear();
        UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(fs::exists(file));
    }
    aside = asideFiles();
    EXPECT_EQ(aside.size(), 3u);
    EXPECT_EQ(std::count_if(aside.begin(), aside.end(), [&](const fs::path& p) { return readFile(p) == corrupt; }), 1);
    EXPECT_THAT(errors[0], HasSubstr("is kept as"));
}

TEST_F(JsonFileDomainTest, AByteOrderMarkBeforeTheObjectIsAccepted) {
    // The mark at the very start is skipped, with no error and no copy.
    writeFile(file, "\xEF\xBB\xBF{\"fps\": 60}");
    std::vector<std::string> errors;
    UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
    EXPECT_EQ(store.persistentEntries(), (Entries{{"fps", std::int64_t{60}}}));
    EXPECT_TRUE(errors.empty()) << errors[0];
    EXPECT_TRUE(asideFiles().empty());
    // Only at the start: a mark after white space is not JSON.
    writeFile(file, " \xEF\xBB\xBF{}");
    EXPECT_EQ(JsonFileDomain(file).load().problems.size(), 1u);
}

TEST_F(JsonFileDomainTest, ASymbolicLinkLoopIsReportedOnceAndKeptAside) {
    fs::create_directories(file.parent_path());
    const fs::path other = file.parent_path() / "other.json";
    // The two links point at each other, so following either one never reaches a file.
    fs::create_symlink(other, file);
    fs::create_symlink(file, other);
    std::vector<std::string> errors;
    UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
    EXPECT_TRUE(store.persistentEntries().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("\"" + file.string() + "\""));
    EXPECT_THAT(errors[0], HasSubstr("symbolic links"));
    const auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The link is moved as a link, so it still points at other.json.
    EXPECT_EQ(fs::read_symlink(aside[0]), other) << "the link itself is what is kept";
    // The next write makes a fresh file and adds no error.
    store.set("fps", std::int64_t{60});
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(JsonFileDomain(file).load().entries, (Entries{{"fps", std::int64_t{60}}}));
}

TEST_F(JsonFileDomainTest, ASpecialOrOversizedFileIsRefusedUnreadAndSetAside) {
    // Each would block the start for ever (a FIFO without a writer) or grow without end.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* expect;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO, not a regular file"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "it is a character device, not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "it is a folder, not a regular file"},
        {"a sparse file of 40 GB",
         [](const fs::path& p) {
             // resize_file makes the file 40 GiB without writing data: 40 << 30 = 42949672960
             // bytes, above the 1048576-byte limit that the message quotes.
             writeFile(p, "{}");
             fs::resize_file(p, std::uintmax_t{40} << 30);
         },
         "it has 42949672960 bytes, more than the 1048576 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(file.parent_path());
        c.make(file);
        std::vector<std::string> errors;
        UserDefaults store(std::make_shared<JsonFileDomain>(file), [&](const std::string& e) { errors.push_back(e); });
        EXPECT_TRUE(store.persistentEntries().empty());
        ASSERT_EQ(errors.size(), 1u);
        // The error format is cannot read "path" (reason), and the reason tells which kind of file
        // was found.
        EXPECT_THAT(errors[0], HasSubstr("cannot read \"" + file.string() + "\" (" + c.expect + ")"));
        const auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_THAT(errors[0], HasSubstr(aside[0].string()));
        // symlink_status is used so that not even a dangling link may remain at the path.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        store.set("fps", std::int64_t{60});  // a fresh regular file takes its place
        // After set, the path holds a regular file, not a link or a special file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(JsonFileDomain(file).load().entries, (Entries{{"fps", std::int64_t{60}}}));
    }
}

}  // namespace
