// The Windows build under Wine, where Windows gives the cases their own
// form: Ctrl-C while the output is being written (Wine turns SIGINT into
// the console's CTRL_C_EVENT), a write that fails (under a file size
// limit), and the names that Windows reads by its own rules. The rest of
// the end-to-end tables run under Wine unchanged.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "microdem_writer.h"
#include "support/fixtures.h"
#include "support/interrupt.h"
#include "support/run.h"
#include "support/usgs_compare.h"

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

// The status of a program ended by a console event, STATUS_CONTROL_C_EXIT
// (0xC000013A), of which a POSIX parent sees the low byte.
constexpr int kCtrlCStatus = 0xC000013A & 0xFF;

#define SKIP_UNLESS_WINDOWS_BUILD()                                                                     \
    if (!testing_support::runs_windows_build()) {                                                      \
        GTEST_SKIP() << "for the Windows build under Wine (ctest -L windows sets BRUNAVEL_TEST_PLATFORM)"; \
    }

// A grid large enough that the converter is still writing when it is
// stopped; then Ctrl-C ends it.
TEST(WindowsBuild, CtrlCWhileWritingRemovesTheOutput) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    testing_support::write_large_grid(dir);
    RunResult r;
    ASSERT_TRUE(testing_support::stopped_while_writing(dir, {}, [](int pid) { kill(pid, SIGINT); }, r))
        << "the conversion always ended before it could be stopped";
    EXPECT_EQ(r.exit_status, kCtrlCStatus);
    EXPECT_EQ(r.err, "brunavel: interrupted; removed the incomplete output file 'out.dem'\n");
    EXPECT_FALSE(dir.exists("out.dem"));
}

// Over an earlier output, Ctrl-C removes the file being written and leaves
// the earlier one as it was.
TEST(WindowsBuild, CtrlCWhileWritingLeavesTheEarlierOutput) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    testing_support::write_large_grid(dir);
    RunResult r;
    ASSERT_TRUE(testing_support::stopped_while_writing(
        dir, {}, [](int pid) { kill(pid, SIGINT); }, r, [&] { dir.write("out.dem", std::string("earlier")); }))
        << "the conversion always ended before it could be stopped";
    EXPECT_EQ(r.exit_status, kCtrlCStatus);
    EXPECT_EQ(r.err, "brunavel: interrupted; removed the incomplete output; 'out.dem' is left as it was\n");
    EXPECT_EQ(dir.read("out.dem"), "earlier");
    EXPECT_EQ(testing_support::staged_output(dir), std::filesystem::path());
}

// Wine reports a write beyond the file size limit as ERROR_GEN_FAILURE,
// which reads as an I/O error.
TEST(WindowsBuild, OutputThatCannotBeWrittenInFullIsRemoved) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", testing_support::RunOptions().file_size(2000));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: error writing 'out.dem': Input/output error\n"
              "brunavel: removed the incomplete output file 'out.dem'\n");
    EXPECT_FALSE(dir.exists("out.dem"));
}

// Windows drops blanks and periods at the end of a file name: the answers
// name in.dem and out.dem, whole as they are passed on.
TEST(WindowsBuild, BlanksAndPeriodsEndingANameAreDroppedByWindows) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "in.dem  \nout.dem. \n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(testing_support::SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out.dem")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // in.dem and out.dem
}

}  // namespace
