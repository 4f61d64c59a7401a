// The real binary, run as a user runs it: a scripted standard input, a
// fresh directory, the whole console transcript and the whole output file
// compared with what they must be.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "microdem_writer.h"
#include "support/fixtures.h"
#include "support/run.h"
#include "support/transcript.h"
#include "support/usgs_compare.h"

namespace {

using testing_support::RunResult;
using testing_support::SameBytes;
using testing_support::TempDir;

using fixtures::three_by_two;
using fixtures::three_by_two_header;

const std::string kHeaderEcho =
    "number_columns is:  3\n"
    "number_rows is:  2\n"
    "basex_ut is:  120\n"
    "basey_ut is:  240\n"
    "\n"
    "elevation_units_type is:  1\n"
    "spacing_units is:  0\n";

const std::string kCornerEcho =
    "elevation_divider is:  3\n"
    "swx is:  120\nswy is:  240\n\n"
    "nwx is:  120\nnwy is:  270\n\n"
    "nex is:  140\nney is:  270\n\n"
    "sex is:  140\nsey is:  240\n\n"
    "min_elevation is:  -2\nmax_elevation is:  133\n\n";

// The output three_by_two() must give, spelled out by hand.
std::string three_by_two_usgs() { return fixtures::checked_in("three-by-two.usgs"); }

std::string full_transcript(const std::string& input_part, const std::string& output_part) {
    return transcript::banner() + input_part + kHeaderEcho + output_part + kCornerEcho + transcript::closing();
}

// A question asked until a name opens, after failures_before names that did not.
std::string asked(const std::string& question, int failures_before, const std::string& failed_name) {
    std::string s;
    for (int i = 0; i < failures_before; ++i) s += question + transcript::cannot_open(failed_name);
    return s + question;
}

std::string input_asked(int failures_before, const std::string& failed_name = "") {
    return asked(transcript::input_question(), failures_before, failed_name);
}

std::string output_asked(int failures_before, const std::string& failed_name = "") {
    return asked(transcript::output_question(), failures_before, failed_name);
}

const std::string kName39(39, 'n');

struct DialogueCase {
    const char* what;
    std::string input_name;  // the fixture is written under this name
    std::string script;
    std::string input_part;
    std::string output_part;
};

const std::vector<DialogueCase>& dialogue_cases() {
    static const std::vector<DialogueCase> cases = {
        {"two names", "in.dem", "in.dem\nout.dem\n", input_asked(0), output_asked(0)},
        {"Enter at both key waits", "in.dem", "\nin.dem\nout.dem\n\n", input_asked(0), output_asked(0)},
        {"empty answer", "in.dem", "\n\nin.dem\nout.dem\n", input_asked(1), output_asked(0)},
        {"missing file, then a good one", "in.dem", "missing.dem\nin.dem\nout.dem\n", input_asked(1, "missing.dem"),
         output_asked(0)},
        {"leading blanks are part of the name", " in.dem", " in.dem\nout.dem\n", input_asked(0), output_asked(0)},
        {"a 39-character name", kName39, kName39 + "\nout.dem\n", input_asked(0), output_asked(0)},
        {"a 50-character line: the rest is discarded", kName39, kName39 + "xxxxxxxxxxx\nout.dem\n", input_asked(0),
         output_asked(0)},
        {"a 139-character line: its line end is the next answer", kName39,
         kName39 + std::string(100, 'x') + "\nout.dem\n", input_asked(0), output_asked(1)},
        {"a longer line: what follows its 139th character is the next answer", kName39,
         kName39 + std::string(100, 'x') + "nowhere/y\nout.dem\n", input_asked(0), output_asked(1, "nowhere/y")},
        {"input name is a directory", "in.dem", "sub\nin.dem\nout.dem\n", input_asked(1, "sub"), output_asked(0)},
        {"output in a missing directory", "in.dem", "in.dem\nnowhere/out.dem\nout.dem\n", input_asked(0),
         output_asked(1, "nowhere/out.dem")},
        {"output name is a directory", "in.dem", "in.dem\nsub\nout.dem\n", input_asked(0), output_asked(1, "sub")},
        {"last line without a line end", "in.dem", "in.dem\nout.dem", input_asked(0), output_asked(0)},
    };
    return cases;
}

TEST(EndToEnd, CheckedInFixtureIsWhatTheWriterOfTestFilesGives) {
    std::vector<std::uint8_t> bytes = three_by_two();
    EXPECT_EQ(fixtures::checked_in("three-by-two.dem"), std::string(bytes.begin(), bytes.end()));
}

TEST(EndToEnd, DialogueCasesGiveTheTranscriptAndTheFile) {
    for (const DialogueCase& c : dialogue_cases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(c.input_name, three_by_two());
        std::filesystem::create_directory(dir / "sub");
        RunResult r = testing_support::run_brunavel(dir, c.script);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, full_transcript(c.input_part, c.output_part));
        ASSERT_TRUE(dir.exists("out.dem"));
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
    }
}

TEST(EndToEnd, ExistingOutputFileIsEmptiedFirst) {
    TempDir dir;
    dir.write("in.dem", three_by_two());
    dir.write("out.dem", std::string(20000, 'Z'));
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
}

TEST(EndToEnd, NewOutputFileIsReadableAndWritableLessTheUmask) {
    TempDir dir;
    dir.write("in.dem", three_by_two());
    testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
    mode_t mask = umask(0);
    umask(mask);
    auto perms = std::filesystem::status(dir / "out.dem").permissions();
    EXPECT_EQ(static_cast<mode_t>(perms), 0666 & ~mask);
}

TEST(EndToEnd, WrongSignatureIsReportedAndConverted) {
    microdem::Header h = three_by_two_header();
    h.signature = 10;
    TempDir dir;
    dir.write("in.dem", microdem::file_bytes(h, fixtures::kThreeByTwoElevations));
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, transcript::banner() + input_asked(0) + "Not a Microdem DEM file or serious error. \n" +
                         kHeaderEcho + output_asked(0) + kCornerEcho + transcript::closing());
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
}

TEST(EndToEnd, EndOfInputAtEachQuestionEndsTheRun) {
    struct Case {
        std::string script;
        std::string out;
        std::string err;
    } cases[] = {
        {"", transcript::banner() + input_asked(0),
         "brunavel: console input ended before an input file was named; nothing was converted\n"},
        {"missing.dem\n", transcript::banner() + input_asked(1, "missing.dem"),
         "brunavel: console input ended before an input file was named; nothing was converted\n"},
        {"in.dem\n", transcript::banner() + input_asked(0) + kHeaderEcho + output_asked(0),
         "brunavel: console input ended before an output file was named; nothing was written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        dir.write("in.dem", three_by_two());
        RunResult r = testing_support::run_brunavel(dir, c.script, {.timeout_seconds = 10, .address_space_bytes = {}});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // in.dem alone
    }
}

TEST(EndToEnd, TruncatedInputIsConvertedAndWarned) {
    std::vector<std::uint8_t> bytes = three_by_two();
    bytes.resize(bytes.size() - 3);  // the last value and a half
    TempDir dir;
    dir.write("in.dem", bytes);
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "brunavel: warning: the input file 'in.dem' ends 3 bytes early; the missing bytes were read as 0xFF\n");
    EXPECT_EQ(r.out, full_transcript(input_asked(0), output_asked(0)));
    // Column 3 held 9000 (0x28 0x23) and -32768: the first is now 0x28 - 256, the second -1.
    std::string usgs = dir.read("out.dem");
    EXPECT_EQ(usgs.substr(3 * testing_support::kRecordBytes + 144, 12), "  -216    -1");
}

TEST(EndToEnd, ReadErrorIsReportedAndTheRestReadAsMissing) {
    TempDir dir;
    // Reading this process file at offset 0 fails with an I/O error.
    RunResult r = testing_support::run_brunavel(dir, "/proc/self/mem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: warning: error reading '/proc/self/mem': Input/output error; "
              "the rest of it was read as 0xFF bytes\n");
    EXPECT_NE(r.out.find("Not a Microdem DEM file or serious error. \nnumber_columns is:  -1\n"), std::string::npos);
    EXPECT_TRUE(dir.exists("out.dem"));
}

TEST(EndToEnd, FullDiskIsReportedAndTheDialogueStillCloses) {
    TempDir dir;
    dir.write("in.dem", three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "in.dem\n/dev/full\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "brunavel: error writing '/dev/full': No space left on device\n");
    EXPECT_EQ(r.out, full_transcript(input_asked(0), output_asked(0)));
}

}  // namespace
