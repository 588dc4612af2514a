/*
 * Tests the fixed texts of FatalReason, checks that RuntimeError's description is its whole
 * message, and checks that the fatal stop functions print their message and position to stderr and
 * then exit with kFatalExitStatus. Each death test runs its call in a child process.
 */
#include <gtest/gtest.h>

#include "Veltora_3D/Utilities.h"

namespace {

TEST(FatalReasonTest, ConstantsCarryTheirFixedTexts) {
    EXPECT_EQ(app::FatalReason::shouldNeverBeReached.toString(), "Should never be reached during execution.");
    EXPECT_EQ(app::FatalReason::notYetImplemented.toString(), "Not yet implemented.");
    EXPECT_EQ(app::FatalReason::mustBeOverridden.toString(), "Must be overridden in subtype.");
    EXPECT_EQ(app::FatalReason::shouldNeverBeCalled.toString(), "Should never be called.");
}

TEST(RuntimeErrorTest, DescriptionIsTheWholeMessage) {
    app::RuntimeError e{"Cannot read resource sky"};
    EXPECT_EQ(e.localizedDescription(), "Cannot read resource sky");
}

using FatalStopDeathTest = ::testing::Test;

TEST_F(FatalStopDeathTest, PrintsCategoryMessageAndPositionThenExitsNonZero) {
    // Each printed line carries a prefix before ": ", and the position follows on a second line,
    // indented two spaces before "at".
    EXPECT_EXIT(app::fatalStopAt("GPU not available", "SceneRenderer.cpp", 42),
                ::testing::ExitedWithCode(app::kFatalExitStatus),
                "[^\n]+: Fatal error: GPU not available\n[^\n]+:   at SceneRenderer.cpp:42");
}

TEST_F(FatalStopDeathTest, FatalErrorJoinsFunctionAndReason) {
    EXPECT_EXIT(app::fatalError(app::FatalReason::notYetImplemented, "init(coder:)", "Utilities", 101),
                ::testing::ExitedWithCode(app::kFatalExitStatus),
                "Fatal error: init\\(coder:\\): Not yet implemented\\.\n[^\n]+:   at Utilities:101");
}

// Without an explicit position, the printed file and line are those of this call site in the test
// file.
TEST_F(FatalStopDeathTest, DefaultPositionIsTheCaller) {
    EXPECT_EXIT(app::fatalStop("Not implemented"), ::testing::ExitedWithCode(app::kFatalExitStatus),
                "Not implemented\n[^\n]+:   at .*UtilitiesTest\\.cpp:[0-9]+");
}

}  // namespace
