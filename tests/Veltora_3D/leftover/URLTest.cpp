/*
 * Unit tests for the URL parser and the URL helpers built on it. Parsing splits a reference into
 * scheme, user, password, host, port, path, query and fragment, and string() must rebuild the
 * exact text, so each accepted case also checks the round trip. File URLs are built from plain
 * paths, percent-encoded in their text and decoded again by path(). tildePath abbreviates a path
 * that lies under a given home folder. The literal and urlFromConstant turn constant text into
 * URLs and end the process when the text does not parse.
 */
#include "Veltora_3D/leftover/URL.h"

#include <gtest/gtest.h>

#include "Veltora_3D/leftover/LeftoverUtilities.h"

namespace app {
namespace {

using standin::URL;
using standin::URLComponents;

TEST(URLComponentsTest, SplitsEveryPart) {
    // The scheme comes back lower-cased while the path escape stays encoded; the query keeps its
    // '/' and '?' because it runs up to the '#'.
    std::optional<URLComponents> parts = URLComponents::parse("HTTPS://me:pw@example.org:8443/a/b%20c?x=1&y=/?#top");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "https");
    EXPECT_EQ(parts->user, "me");
    EXPECT_EQ(parts->password, "pw");
    EXPECT_EQ(parts->host, "example.org");
    EXPECT_EQ(parts->port, 8443);
    EXPECT_EQ(parts->path, "/a/b%20c");
    EXPECT_EQ(parts->query, "x=1&y=/?");
    EXPECT_EQ(parts->fragment, "top");
    EXPECT_EQ(parts->string(), "https://me:pw@example.org:8443/a/b%20c?x=1&y=/?#top");
}

TEST(URLComponentsTest, AcceptsReferencesOfEveryShape) {
    // Each text must survive parse followed by string() unchanged, including references with no
    // scheme, no authority, or only a query or fragment.
    for (const char* text : {"veltora://open?scene=arctic", "mailto:someone@example.org", "file:///tmp/x",
                             "http://[::1]:80/", "relative/path", "/absolute", "?only=query", "#only",
                             "urn:isbn:0451450523"}) {
        std::optional<URLComponents> parts = URLComponents::parse(text);
        ASSERT_TRUE(parts) << text;
        EXPECT_EQ(parts->string(), text) << "round trip of " << text;
    }
}

TEST(URLComponentsTest, RejectsTextsThatAreNoReference) {
    // Covers empty text, unescaped spaces and control characters, bad percent escapes, a scheme
    // starting with a digit, a port above 65535 or not numeric, an unclosed bracket host, raw
    // non-ASCII bytes and a second '#'.
    for (const char* text : {"", "has space", "http://exa mple.org", "http://example.org/%zz", "http://host/%4",
                             "1http://x", "http://host:99999/", "http://host:8a/", "http://[::1/", "tab\there",
                             "line\nbreak", "http://example.org/\xC3\xA9", "a<b>", "x:{y}", "http://host/#a#b"}) {
        EXPECT_FALSE(URLComponents::parse(text)) << text;
    }
}

TEST(URLTest, FileURLEncodesAndDecodesItsPath) {
    // Space becomes %20, '%' becomes %25 and '#' becomes %23, and the true argument adds the
    // trailing slash that marks a directory; path() decodes the text and drops that slash again.
    URL url = URL::fileURL("/home/me/My Folder/100%#", true);
    EXPECT_EQ(url.absoluteString(), "file:///home/me/My%20Folder/100%25%23/");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_TRUE(url.hasDirectoryPath());
    EXPECT_EQ(url.path(), "/home/me/My Folder/100%#");
    EXPECT_EQ(URL::fileURL("/", true).path(), "/");
}

TEST(URLTest, AnEscapedNulHasNoPath) {
    std::optional<URL> url = URL::fromString("file:///tmp/a%00b");
    ASSERT_TRUE(url);
    // An escaped NUL cannot be decoded into a path, so decodedPath() yields nothing and path()
    // falls back to an empty string.
    EXPECT_FALSE(url->decodedPath());
    EXPECT_EQ(url->path(), "");
}

TEST(URLTest, ConstantTextsMakeURLsAndAnInvalidOneStops) {
    using namespace app::literals;
    EXPECT_EQ("https://example.org/"_url.absoluteString(), "https://example.org/");
    EXPECT_EQ(urlFromConstant("veltora:settings").scheme(), "veltora");
    // EXPECT_EXIT runs the call in a child process; an unparsable constant must end it with code
    // 70 and print the rejected text.
    EXPECT_EXIT(urlFromConstant("not a url"), testing::ExitedWithCode(70), "Invalid URL: not a url");
}

TEST(TildePathTest, AbbreviatesOnlyAWholeLeadingHomeFolder) {
    struct Case {
        const char* path;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/home/me/Pictures", "/home/me", "~/Pictures"},
        {"/home/me/Pictures", "/home/me/", "~/Pictures"},
        {"/home/me", "/home/me", "~"},
        {"/home/me/", "/home/me", "~"},
        {"/home/meg/Pictures", "/home/me", "/home/meg/Pictures"},
        {"/srv/home/me", "/home/me", "/srv/home/me"},
        {"/etc", "/", "/etc"},
        {"/etc", "", "/etc"},
    };
    for (const Case& c : cases) {
        // Only a whole leading folder counts: "/home/meg" does not lie under "/home/me", and a
        // home of "/" or an empty home never abbreviates.
        EXPECT_EQ(tildePath(URL::fileURL(c.path, false), c.home), c.expected) << c.path << " with home " << c.home;
    }
}

TEST(TildePathTest, HomeDirectoryIsAnAbsoluteDirectoryURLThatAbbreviatesToTilde) {
    const URL& home = homeDirectory();
    EXPECT_TRUE(home.isFileURL());
    EXPECT_TRUE(home.hasDirectoryPath());
    ASSERT_FALSE(home.path().empty());
    EXPECT_EQ(home.path().front(), '/');
    // A second call returns the same address, so homeDirectory() hands out one shared object
    // rather than a new URL each time.
    EXPECT_EQ(&homeDirectory(), &home);
    // A root home folder does not abbreviate, as the "/" case above shows, so the tilde check only
    // applies otherwise.
    if (home.path() != "/") {
        EXPECT_EQ(tildePath(home), "~");
    }
}

}  // namespace
}  // namespace app
