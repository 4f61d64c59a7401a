// The command line, decided in-process for each of its forms and run
// through the real binary: --help and --version print their text and end
// without the dialogue; one name answers the input question; any other
// command line gets one note on standard error, and then the dialogue runs
// exactly as without arguments, with its exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "driver/arguments.h"
#include "support/fixtures.h"
#include "support/processes.h"
#include "support/run.h"
#include "support/same_bytes.h"
#include "support/transcript.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::SameBytes;
using testing_support::TempDir;

// The usage that this build's binary prints: the form of the system it
// was built for, which the Windows build's is under Wine.
std::string binary_usage() {
    return usage(testing_support::runs_windows_build() ? UsageForm::windows : UsageForm::posix);
}

const std::string kVersion = std::string("brunavel ") + BRUNAVEL_VERSION + "\n";

const std::string kNotUsed =
    "brunavel: brunavel takes one argument, the MicroDem file's name; the dialogue asks for both names\n";

// The note on an argument that begins with '-' and is no option.
std::string not_an_option(const std::string& argument) {
    return "brunavel: '" + argument +
           "' is not an option of brunavel (--help, or /? on Windows, lists them); the dialogue asks for both names\n";
}

RunResult run_with(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& script) {
    return testing_support::run_brunavel(dir, script, RunOptions().args(arguments).timeout(20));
}

// Each prints its text on standard output, reads nothing and writes no
// file: the plumbing of what ReadCommandLine decides (the table below).
// On Windows /? and -? alone ask for the usage too, as Windows programs
// take them.
TEST(CommandLine, HelpAndVersionPrintTheirTextAndEnd) {
    const std::string kHelp = binary_usage();
    struct Case {
        std::vector<std::string> arguments;
        const std::string& out;
    };
    std::vector<Case> cases = {
        {{"--help"}, kHelp},
        {{"in.dem", "--version"}, kVersion},
    };
    if (testing_support::runs_windows_build()) {
        cases.push_back({{"/?"}, kHelp});
        cases.push_back({{"-?"}, kHelp});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        RunResult r = run_with(dir, c.arguments, "in.dem\nout.dem\n");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_TRUE(SameBytes(c.out, r.out));
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(dir.exists("out.dem"));
    }
}

// What ReadCommandLine decides, in-process: the options print their text
// and end the program (help before the version), one argument that is no
// option answers the input question, and any other command line runs the
// dialogue as none does, with its note on standard error: an argument
// that begins with '-' and is no option is told as what it is, wherever it
// stands, as Windows users type -v or /? and others mistype --Help; a file
// whose name begins so is named with its folder.
TEST(ReadCommandLine, DecidesWhatTheRunDoes) {
    const std::string none;
    const std::string help = usage(UsageForm::posix);
    struct Case {
        std::vector<std::string> arguments;
        bool runs_dialogue;
        std::optional<std::string> input_name;
        std::string out;
        std::string err;
    } cases[] = {
        {{}, true, std::nullopt, none, none},
        {{"in.dem"}, true, "in.dem", none, none},
        {{""}, true, "", none, none},  // a name, if one that does not open
        {{"--help"}, false, std::nullopt, help, none},
        {{"-h"}, false, std::nullopt, help, none},
        {{"--version"}, false, std::nullopt, kVersion, none},
        {{"in.dem", "--help"}, false, std::nullopt, help, none},
        {{"--version", "-h"}, false, std::nullopt, help, none},
        {{"in.dem", "--version"}, false, std::nullopt, kVersion, none},
        {{"-x"}, true, std::nullopt, none, not_an_option("-x")},
        {{"-v"}, true, std::nullopt, none, not_an_option("-v")},
        {{"-V"}, true, std::nullopt, none, not_an_option("-V")},
        {{"--Help"}, true, std::nullopt, none, not_an_option("--Help")},
        {{"--bogus"}, true, std::nullopt, none, not_an_option("--bogus")},
        {{"--helpme"}, true, std::nullopt, none, not_an_option("--helpme")},
        {{"--version=2"}, true, std::nullopt, none, not_an_option("--version=2")},
        {{"-"}, true, std::nullopt, none, not_an_option("-")},
        {{"-?"}, true, std::nullopt, none, not_an_option("-?")},  // an option on Windows alone
        {{"in.dem", "-v"}, true, std::nullopt, none, not_an_option("-v")},
        {{"-v", "-x"}, true, std::nullopt, none, not_an_option("-v")},  // the first is told
        {{"./-v.dem"}, true, "./-v.dem", none, none},
        {{"in.dem", "out.dem"}, true, std::nullopt, none, kNotUsed},
        {{"in.dem", ""}, true, std::nullopt, none, kNotUsed},
        {{"/?", "in.dem"}, true, std::nullopt, none, kNotUsed},
        {{"/?"}, true, "/?", none, none},  // a name, but on Windows (its build asks for the usage)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        CommandLine command = ReadCommandLine(c.arguments);
        EXPECT_EQ(command.runs_dialogue, c.runs_dialogue);
        EXPECT_EQ(command.input_name, c.input_name);
        EXPECT_EQ(command.standard_output, c.out);
        EXPECT_EQ(command.standard_error, c.err);
    }
}

// A command line that ReadCommandLine does not use, through the binary: the
// note comes once, and nothing else changes: the transcript, the messages
// after the note, the output file and the exit status are those of the same
// answers without arguments (a name that does not open, asked for again,
// then a conversion).
TEST(CommandLine, OtherArgumentsGetANoteAndTheSameDialogue) {
    struct Case {
        std::vector<std::string> arguments;
        std::string note;
    } cases[] = {
        {{"in.dem", "out.dem"}, kNotUsed},
        {{"-v"}, not_an_option("-v")},
    };
    const std::string script = "missing.dem\nin.dem\nout.dem\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        TempDir plain, dir;
        for (const TempDir* d : {&plain, &dir}) d->write("in.dem", fixtures::three_by_two());
        RunResult expected = run_with(plain, {}, script);
        ASSERT_EQ(expected.exit_status, 0) << expected.err;
        RunResult r = run_with(dir, c.arguments, script);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, expected.exit_status);
        EXPECT_TRUE(SameBytes(expected.out, r.out));
        EXPECT_EQ(r.err, c.note + expected.err);
        EXPECT_TRUE(SameBytes(plain.read("out.dem"), dir.read("out.dem")));
    }
}

// One name is the input question's answer, shown after the question as if
// typed: the run is the one that gets that name as its first line, with
// the name on the screen. A name that does not open gets the failure
// message and the question again, as a typed one does. The names hold
// blanks and characters beyond ASCII, as Explorer passes them; a name that
// begins with '-' is given with its folder, as the manual page says; a
// terminal's escape sequence in a name is shown escaped, as in messages.
TEST(CommandLine, OneNameAnswersTheInputQuestion) {
    const std::string name = "north ridge \xC3\xBC\xE6\x9D\xB1.dem";  // "north ridge ü東.dem"
    const std::string dashed = testing_support::runs_windows_build() ? ".\\-v.dem" : "./-v.dem";
    struct Case {
        const char* what;
        std::string argument;
        std::string banner_key;  // what the banner's key wait takes
        std::string script;      // the answers after the input question's
        int exit_status;
        std::string echoed = {};  // the name as shown after the question, if not as given
    } cases[] = {
        {"converts", name, "", "out.dem\n", 0},
        {"the banner's key wait takes a waiting line end", name, "\n", "out.dem\n\n", 0},
        {"a name that does not open is asked for again", "missing " + name, "", name + "\nout.dem\n", 0},
        {"an empty name does not open", "", "\n", name + "\nout.dem\n", 0},
        {"the console input ends at the output question", name, "", "", 1},
        {"/? is a name outside Windows", "/?", "", name + "\nout.dem\n", 0},
        {"a name that begins with '-', after its folder", dashed, "", "out.dem\n", 0},
        {"a name with a terminal's escape sequence is shown escaped", "\033[2J" + name, "", name + "\nout.dem\n", 0,
         "\\033[2J" + name},
    };
    const std::size_t input_asked = transcript::banner().size() + transcript::input_question().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.argument == "/?" && testing_support::runs_windows_build()) continue;  // the usage
        TempDir plain, dir;
        for (const TempDir* d : {&plain, &dir}) {
            d->write(name, fixtures::three_by_two());
            d->write("-v.dem", fixtures::three_by_two());
        }
        RunResult typed = run_with(plain, {}, c.banner_key + c.argument + "\n" + c.script);
        ASSERT_EQ(typed.exit_status, c.exit_status) << typed.err;
        RunResult r = run_with(dir, {c.argument}, c.banner_key + c.script);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, c.exit_status);
        std::string shown = typed.out;
        shown.insert(input_asked, (c.echoed.empty() ? c.argument : c.echoed) + "\n");
        EXPECT_TRUE(SameBytes(shown, r.out));
        EXPECT_EQ(r.err, typed.err);
        ASSERT_EQ(dir.exists("out.dem"), plain.exists("out.dem"));
        if (plain.exists("out.dem")) {
            EXPECT_TRUE(SameBytes(plain.read("out.dem"), dir.read("out.dem")));
        }
    }
}

// The note comes before the banner, on a terminal where both streams meet.
TEST(CommandLine, NoteComesBeforeTheBanner) {
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    RunResult r =
        testing_support::run_brunavel(dir, "in.dem\nout.dem\n", RunOptions().args({"-x"}).join_errors().timeout(20));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(r.out.starts_with(not_an_option("-x") + transcript::banner())) << r.out.substr(0, 200);
}

// The release has one source, the build's project version: the manual
// page's header names the one that --version prints. The banner's version
// row is the dialogue's own fixed text, the same in every release, and the
// page quotes it as such.
TEST(CommandLine, ManualPageNamesTheVersionPrinted) {
    std::ifstream page(BRUNAVEL_MANUAL_PAGE);
    std::string first_line;
    ASSERT_TRUE(std::getline(page, first_line));
    EXPECT_NE(first_line.find("\"brunavel " + std::string(BRUNAVEL_VERSION) + "\""), std::string::npos) << first_line;
    const std::string banner_version = "version 1.0, 2026";
    EXPECT_NE(transcript::banner().find("*   " + banner_version + " "), std::string::npos);
    std::string rest, line;
    while (std::getline(page, line)) rest += line + " ";
    EXPECT_NE(rest.find("banner's \\(lq" + banner_version + "\\(rq is part of the dialogue's own fixed"),
              std::string::npos);
}

// Text that cannot be written is a failure, as GNU tools make it: a
// message on standard error and status 1, not silence and status 0.
TEST(CommandLine, TextIntoAFullDeviceFails) {
    SKIP_ON_THE_WINDOWS_BUILD("the device /dev/full is a Linux one");
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        std::string command =
            testing_support::runner_command(testing_support::converter_binary()).append(" ").append(option);
        command.append(" >/dev/full 2>").append(testing_support::shell_quoted((dir / "err").string()));
        int status = testing_support::run_shell(command);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(SameBytes("brunavel: error writing to standard output: No space left on device\n",
                              dir.read("err")));
    }
}

}  // namespace
