// The one writer of standard error: every line after the program's name, a text said once per
// key until the key is forgotten.
#include "platform/system/process/UserLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The expected lines are built from programName() itself, so each case shows only the layout
// userLine is expected to produce: the name, ": ", then the text's line.
TEST(UserLine, EveryLineOfATextStartsWithTheProgramsName) {
    const std::string name = sys::programName();
    // The name is the test executable's own, so this check holds only when the suite runs under
    // that binary.
    EXPECT_EQ(name, "platform_process_tests");
    struct Case {
        const char* text;
        std::string lines;
    };
    // A trailing newline adds no empty line, an empty text still yields one prefixed line, and an
    // indented line keeps its spaces after the prefix.
    const Case cases[] = {
        {"one", name + ": one\n"},
        {"one\n", name + ": one\n"},
        {"", name + ": \n"},
        {"a compiler's log:\n0:1(2): error: x\n0:3(4): error: y\n",
         name + ": a compiler's log:\n" + name + ": 0:1(2): error: x\n" + name + ": 0:3(4): error: y\n"},
        {"Fatal error: GPU not available\n  at SceneRenderer.cpp:42",
         name + ": Fatal error: GPU not available\n" + name + ":   at SceneRenderer.cpp:42\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::userLine(c.text), c.lines) << c.text;
}

TEST(UserLine, SaidOncePerKeyUntilTheKeyIsForgotten) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(sys::sayOnce("test key", "the first text"));
    EXPECT_FALSE(sys::sayOnce("test key", "another text under the same key"));
    EXPECT_TRUE(sys::sayOnce("another key", "the first text"));
    // forgetSaid is expected to return true only for a key that is currently remembered; a second
    // forget and a never-said key both return false.
    EXPECT_TRUE(sys::forgetSaid("test key"));
    EXPECT_FALSE(sys::forgetSaid("test key"));
    EXPECT_FALSE(sys::forgetSaid("a key never said"));
    EXPECT_TRUE(sys::sayOnce("test key", "said again once forgotten"));
    // The expected output is three userLine texts in call order; the same text appears twice
    // because it was said under two different keys.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              sys::userLine("the first text") + sys::userLine("the first text") + sys::userLine("said again once forgotten"));
}

}  // namespace
