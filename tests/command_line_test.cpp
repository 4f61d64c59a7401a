// The command line of the real binary: --help, -h and --version print
// their text and end without the dialogue; any other argument gets one
// note on standard error, and then the dialogue runs exactly as without
// arguments, with its exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"
#include "support/transcript.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

const std::string kUsage =
    "Usage: brunavel\n"
    "       brunavel --help | -h | --version\n"
    "\n"
    "Converts one MicroDem DEM file (the native binary grid of the MicroDem GIS\n"
    "program) into a USGS native DEM file. It asks on the console for the name\n"
    "of the MicroDem file, then for the name of the output file; an existing\n"
    "output file is replaced once the conversion has written it in full; if the\n"
    "run fails or is interrupted, it is left as it was.\n"
    "\n"
    "The answers can come from a pipe or a file, one a line:\n"
    "  printf 'IN\\nOUT\\n' | brunavel\n"
    "\n"
    "Exit status:\n"
    "  0  converted, with nothing to report\n"
    "  1  something failed; a message on standard error says what\n"
    "\n"
    "The manual page tells more: man brunavel\n";

const std::string kVersion = std::string("brunavel ") + BRUNAVEL_VERSION + "\n";

const std::string kNotUsed =
    "brunavel: brunavel takes no arguments and asks for its file names; see brunavel --help\n";

RunResult run_with(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& script) {
    return testing_support::run_brunavel(dir, script, RunOptions().args(arguments).timeout(20));
}

// Each prints its text on standard output, reads nothing and writes no file,
// whatever else the command line holds.
TEST(CommandLine, HelpAndVersionPrintTheirTextAndEnd) {
    struct Case {
        std::vector<std::string> arguments;
        const std::string& out;
    } cases[] = {
        {{"--help"}, kUsage},
        {{"-h"}, kUsage},
        {{"--version"}, kVersion},
        {{"in.dem", "--help"}, kUsage},
        {{"--version", "-h"}, kUsage},  // help wins
        {{"in.dem", "--version"}, kVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        RunResult r = run_with(dir, c.arguments, "in.dem\nout.dem\n");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(dir.exists("out.dem"));
    }
}

// What is not an option is noted once, and changes nothing else: the
// transcript, the messages after the note, the output file and the exit
// status are those of the same answers without arguments, for a run that
// converts, one that fails and one that ends on the console.
TEST(CommandLine, OtherArgumentsGetANoteAndTheSameDialogue) {
    const std::vector<std::vector<std::string>> argument_lists = {
        {"in.dem"}, {"-x"}, {"--helpme"}, {"--version=2"}, {"-"}, {""}, {"in.dem", "out.dem"},
    };
    struct Script {
        std::string answers;
        int exit_status;  // without arguments, and so with them
    } scripts[] = {
        {"in.dem\nout.dem\n", 0},
        {"missing.dem\nin.dem\nout.dem\n", 0},  // a name that does not open is asked for again
        {"short.dem\nout.dem\n", 1},            // converted with a warning
        {"in.dem\n", 1},                         // console input ends
    };
    for (const auto& [script, exit_status] : scripts) {
        TempDir plain;
        plain.write("in.dem", fixtures::three_by_two());
        std::vector<std::uint8_t> cut = fixtures::three_by_two();
        cut.pop_back();
        plain.write("short.dem", cut);
        RunResult expected = run_with(plain, {}, script);
        ASSERT_EQ(expected.exit_status, exit_status) << script;
        for (const std::vector<std::string>& arguments : argument_lists) {
            SCOPED_TRACE(script + " with " + testing::PrintToString(arguments));
            TempDir dir;
            dir.write("in.dem", fixtures::three_by_two());
            dir.write("short.dem", cut);
            RunResult r = run_with(dir, arguments, script);
            EXPECT_FALSE(r.timed_out);
            EXPECT_EQ(r.exit_status, expected.exit_status);
            EXPECT_EQ(r.out, expected.out);
            EXPECT_EQ(r.err, kNotUsed + expected.err);
            ASSERT_EQ(dir.exists("out.dem"), plain.exists("out.dem"));
            if (plain.exists("out.dem")) {
                EXPECT_EQ(dir.read("out.dem"), plain.read("out.dem"));
            }
        }
    }
}

// The note comes before the banner, on a terminal where both streams meet.
TEST(CommandLine, NoteComesBeforeTheBanner) {
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n",
                                                RunOptions().args({"in.dem"}).join_errors().timeout(20));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(r.out.starts_with(kNotUsed + transcript::banner())) << r.out.substr(0, 200);
}

// The version has one source, the build's project version, in three parts;
// the manual page's header names the same.
TEST(CommandLine, ManualPageNamesTheVersionPrinted) {
    std::ifstream page(BRUNAVEL_MANUAL_PAGE);
    std::string first_line;
    ASSERT_TRUE(std::getline(page, first_line));
    EXPECT_NE(first_line.find("\"brunavel " + std::string(BRUNAVEL_VERSION) + "\""), std::string::npos)
        << first_line;
    EXPECT_TRUE(std::regex_match(kVersion, std::regex("brunavel [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << kVersion;
}

}  // namespace
