// The real binary, run as a user runs it: a scripted standard input, a
// fresh directory, the whole console transcript and the whole output file
// compared with what they must be.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "microdem_writer.h"
#include "support/fixtures.h"
#include "support/stop_while_writing.h"
#include "support/processes.h"
#include "support/reasons.h"
#include "support/run.h"
#include "support/transcript.h"
#include "support/usgs_layout.h"
#include "support/usgs_model.h"

namespace {

using testing_support::is_a_folder;
using testing_support::kDiskFull;
using testing_support::kFileNotFound;
using testing_support::kNameTooLong;
using testing_support::kPathNotFound;
using testing_support::RunResult;
using testing_support::said;
using testing_support::SameBytes;
using testing_support::shell_quoted;
using testing_support::TempDir;

using fixtures::three_by_two;
using fixtures::three_by_two_header;
using fixtures::three_by_two_usgs;

const std::string kHeaderEcho = transcript::three_by_two_header_echo();
const std::string kCornerEcho = transcript::three_by_two_corner_echo();

using transcript::input_asked;
using transcript::kIsInput;
using transcript::output_asked;
using transcript::why_not_open;

const std::string kLongName(200, 'n');
const std::string kTooLongName(5000, 'n');
const std::string kDeepOutput = "work/projects/gis/elevation_data/utm_zone_13/usgs/terrain.usgs.dem";
const std::string kNameWithNul = std::string("in.dem\0x", 8);
const std::string kNameWithNulShown = "in.dem\\000x";  // as messages show it
std::string never_overwritten(const std::string& name) {
    return "brunavel: '" + name + "' is a MicroDem DEM file; brunavel never overwrites one\n";
}

// An answer file as Windows PowerShell 5.1 and Notepad's "Unicode" save
// it: UTF-16LE, after its byte order mark.
std::string utf16le_file(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string is_standard_output(const std::string& name) {
    return "brunavel: '" + name + "' is the standard output, where the dialogue is written; name a file or a FIFO\n";
}

struct DialogueCase {
    const char* what;
    std::string input_name;  // the fixture is written under this name
    std::string script;
    std::vector<std::string> input_failures;
    std::vector<std::string> output_failures;
    std::string err;
    std::string output_name = "out.dem";
    const char* not_on_windows = nullptr;  // why the row cannot hold for the Windows build
};

const std::vector<DialogueCase>& dialogue_cases() {
    // clang-format off
    static const std::vector<DialogueCase> cases = {
        {"two names", "in.dem", "in.dem\nout.dem\n", {}, {}, ""},
        {"Enter at both key waits", "in.dem", "\nin.dem\nout.dem\n\n", {}, {}, ""},
        {"an answer file with CR LF line ends", "in.dem", "\r\nin.dem\r\nout.dem\r\n\r\n", {}, {}, ""},
        {"empty answer", "in.dem", "\n\nin.dem\nout.dem\n", {""}, {}, "brunavel: no name was given\n"},
        {"missing file, then a good one", "in.dem", "missing.dem\nin.dem\nout.dem\n", {"missing.dem"}, {},
         why_not_open("missing.dem", said(kFileNotFound))},
        {"a USGS DEM and an empty file, refused, then a good one", "in.dem",
         "three-by-two.usgs\nempty.dem\nin.dem\nout.dem\n", {"three-by-two.usgs", "empty.dem"}, {},
         "brunavel: 'three-by-two.usgs' is not a MicroDem DEM file: it is a USGS DEM file already\n"
         "brunavel: the input file 'empty.dem' is empty\n"},
        {"leading blanks are part of the name", " in.dem", " in.dem\nout.dem\n", {}, {}, ""},
        {"trailing blanks are part of the name", "in.dem  ", "in.dem  \nout.dem\n", {}, {}, "", "out.dem",
         "Windows drops blanks at the end of a file name: 'in.dem  ' names in.dem"},
        {"names outside ASCII, in UTF-8", "h\xC3\xB6he-\xE6\xA8\x99\xE9\xAB\x98.dem",
         "h\xC3\xB6he-\xE6\xA8\x99\xE9\xAB\x98.dem\nsortie-\xC3\xA9t\xC3\xA9.dem\n", {}, {}, "",
         "sortie-\xC3\xA9t\xC3\xA9.dem"},
        {"an answer file in UTF-8 with a byte order mark", "in.dem", "\xEF\xBB\xBFin.dem\r\nout.dem\r\n", {}, {}, ""},
        {"an answer file in UTF-16LE with its byte order mark: key waits and names beyond ASCII",
         "h\xC3\xB6he-\xE6\xA8\x99\xE9\xAB\x98\xF0\x9F\x97\xBA.dem",
         utf16le_file(u"\r\nh\u00F6he-\u6A19\u9AD8\U0001F5FA.dem\r\nsortie-\u00E9t\u00E9.dem\r\n\r\n"), {}, {}, "",
         "sortie-\xC3\xA9t\xC3\xA9.dem"},
        {"a 200-character name is used whole", kLongName, kLongName + "\nout.dem\n", {}, {}, ""},
        {"a long output path is used whole", "in.dem", "in.dem\n" + kDeepOutput + "\n", {}, {}, "", kDeepOutput},
        {"a name beyond the system's limit", "in.dem", kTooLongName + "\nin.dem\nout.dem\n", {kTooLongName}, {},
         why_not_open(kTooLongName, said(kNameTooLong))},
        {"a name holding a NUL character, shown as its escape", "in.dem", kNameWithNul + "\nin.dem\nout.dem\n",
         {kNameWithNulShown}, {}, why_not_open(kNameWithNulShown, "the name holds a NUL character")},
        {"input name is a directory", "in.dem", "sub\nin.dem\nout.dem\n", {"sub"}, {},
         why_not_open("sub", is_a_folder())},
        {"output in a missing directory", "in.dem", "in.dem\nnowhere/out.dem\nout.dem\n", {}, {"nowhere/out.dem"},
         why_not_open("nowhere/out.dem", said(kPathNotFound))},
        {"output name is a directory", "in.dem", "in.dem\nsub\nout.dem\n", {}, {"sub"},
         why_not_open("sub", is_a_folder())},
        {"output named as the input", "in.dem", "in.dem\nin.dem\nout.dem\n", {}, {"in.dem"},
         why_not_open("in.dem", kIsInput)},
        {"output on another path to the input", "in.dem", "in.dem\n./sub/../in.dem\nout.dem\n", {},
         {"./sub/../in.dem"}, why_not_open("./sub/../in.dem", kIsInput)},
        {"output on a link to the input", "in.dem", "in.dem\nlink.dem\nhard.dem\nout.dem\n", {},
         {"link.dem", "hard.dem"}, why_not_open("link.dem", kIsInput) + why_not_open("hard.dem", kIsInput)},
        {"last line without a line end", "in.dem", "in.dem\nout.dem", {}, {}, ""},
        {"a CR that ends the input is part of the name: no line end follows it", "in.dem", "in.dem\nout.dem\r", {},
         {}, "", "out.dem\r", "Windows allows no CR in a file name"},
        {"a lone CR is no line end, at the key wait or in a name", "\rin.dem", "\rin.dem\nout.dem\n", {}, {}, "",
         "out.dem", "Windows allows no CR in a file name"},
        {"an output name holding a NUL character, shown as its escape", "in.dem",
         "in.dem\n" + kNameWithNul + "\nout.dem\n", {}, {kNameWithNulShown},
         why_not_open(kNameWithNulShown, "the name holds a NUL character")},
        {"output named as another MicroDem file, directly and through a link", "in.dem",
         "in.dem\nb.dem\nlink-b.dem\nout.dem\n", {}, {"b.dem", "link-b.dem"},
         never_overwritten("b.dem") + never_overwritten("link-b.dem")},
        {"an existing text whose '*' is not followed by the signature byte is replaced", "in.dem",
         "in.dem\nnotes.md\n", {}, {}, "", "notes.md"},
        {"output named as the standard output, which the dialogue goes to", "in.dem",
         "in.dem\n/dev/stdout\n/proc/self/fd/1\nout.dem\n", {}, {"/dev/stdout", "/proc/self/fd/1"},
         is_standard_output("/dev/stdout") + is_standard_output("/proc/self/fd/1"), "out.dem",
         "a name of the system's own for a descriptor is POSIX's"},
        {"output on a loop of links", "in.dem", "in.dem\nloop.dem\nout.dem\n", {}, {"loop.dem"},
         why_not_open("loop.dem", "Too many levels of symbolic links"), "out.dem",
         "Wine reads a loop of POSIX links its own way"},
        {"output named as the input or another MicroDem file through /proc/self/cwd", "in.dem",
         "in.dem\n/proc/self/cwd/in.dem\n/proc/self/cwd/b.dem\nout.dem\n", {},
         {"/proc/self/cwd/in.dem", "/proc/self/cwd/b.dem"},
         why_not_open("/proc/self/cwd/in.dem", kIsInput) + never_overwritten("/proc/self/cwd/b.dem"), "out.dem",
         "/proc is Linux's"},
    };
    // clang-format on
    return cases;
}

TEST(EndToEnd, CheckedInFixtureIsWhatTheWriterOfTestFilesGives) {
    std::vector<std::uint8_t> bytes = three_by_two();
    EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.dem"), std::string(bytes.begin(), bytes.end())));
}

// The shipped sample is still what the generator writes by default.
TEST(EndToEnd, SampleIsWhatTheGeneratorWrites) {
    TempDir dir;
    std::string command =
        testing_support::tool_command(MAKE_MICRODEM_BINARY) + " 120 100 " + shell_quoted((dir / "sample.dem").string());
    ASSERT_EQ(testing_support::run_shell(command), 0);
    std::ifstream in(std::string(BRUNAVEL_SOURCE_DIR) + "/samples/terrain-120x100.dem", std::ios::binary);
    EXPECT_TRUE(SameBytes(std::string(std::istreambuf_iterator<char>(in), {}), dir.read("sample.dem")));
}

TEST(EndToEnd, DialogueCasesGiveTheTranscriptAndTheFile) {
    namespace fs = std::filesystem;
    const std::vector<std::uint8_t> input = three_by_two();
    for (const DialogueCase& c : dialogue_cases()) {
        SCOPED_TRACE(c.what);
        if (c.not_on_windows != nullptr && testing_support::runs_windows_build()) {
            std::cout << "left out: " << c.what << " (" << c.not_on_windows << ")\n";
            continue;
        }
        TempDir dir;
        dir.write(c.input_name, input);
        fs::create_directory(dir / "sub");
        fs::create_directories((dir / c.output_name).parent_path());
        fs::create_symlink(c.input_name, dir / "link.dem");
        fs::create_hard_link(dir / c.input_name, dir / "hard.dem");
        // Another MicroDem file, which is never an output.
        dir.write("b.dem", input);
        fs::create_symlink("b.dem", dir / "link-b.dem");
        // Files that are refused as the input.
        dir.write("three-by-two.usgs", three_by_two_usgs());
        dir.write("empty.dem", std::string());
        // A text with a '*' four bytes before a byte that is not 13: no MicroDem file.
        dir.write("notes.md", std::string("# Notes\r\n\r\n* a\r\n* b\r\n"));
        fs::create_symlink("loop.dem", dir / "loop.dem");
        RunResult r = testing_support::run_brunavel(dir, c.script);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho, input_asked(c.input_failures),
                                                    output_asked(c.output_failures)),
                              r.out));
        ASSERT_TRUE(dir.exists(c.output_name));
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read(c.output_name)));
        // The input is never touched.
        EXPECT_TRUE(SameBytes(std::string(input.begin(), input.end()), dir.read(c.input_name)));
        EXPECT_TRUE(SameBytes(std::string(input.begin(), input.end()), dir.read("b.dem")));
        EXPECT_EQ(testing_support::staged_output(dir), std::filesystem::path());
    }
}

// A path pasted the Windows way (dragged into the console, or "Copy as
// path") comes in double quotes. Windows takes one pair around the whole
// answer away, on both questions; elsewhere a quote is part of the name.
TEST(EndToEnd, QuotesAroundAWholeAnswerAreTakenAwayOnWindowsOnly) {
    const bool windows = testing_support::runs_windows_build();
    // On each system: the input file as the test writes it, and the output file made.
    const std::string input = windows ? "in put.dem" : "\"in put.dem\"";
    const std::string output = windows ? "out put.dem" : "\"out put.dem\"";
    TempDir dir;
    dir.write(input, three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "\"\"\n\"in put.dem\"\n\"out put.dem\"\n");
    const std::string empty_quoted = windows ? "" : "\"\"";  // the first answer, as the name tried
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho, input_asked({empty_quoted})), r.out));
    EXPECT_EQ(r.err, windows ? "brunavel: no name was given\n" : why_not_open(empty_quoted, said(kPathNotFound)));
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read(output)));
}

// A quote that has no pair around the whole answer is no paste: it stays
// in the name, which Windows then refuses (a Windows name holds no '"'),
// and elsewhere is a name like any other.
TEST(EndToEnd, LoneQuoteStaysInTheName) {
    const bool windows = testing_support::runs_windows_build();
    TempDir dir;
    dir.write("in.dem", three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "\"in.dem\nin.dem\"\nin.dem\n\"out.dem\nout.dem\n");
    const std::string why = said(windows ? testing_support::kInvalidName : kFileNotFound);
    const std::string output = windows ? "out.dem" : "\"out.dem";
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, why_not_open("\"in.dem", why) + why_not_open("in.dem\"", why) +
                         (windows ? why_not_open("\"out.dem", why) : ""));
    EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho, input_asked({"\"in.dem", "in.dem\""}),
                                                output_asked(windows ? std::vector<std::string>{"\"out.dem"}
                                                                     : std::vector<std::string>{})),
                          r.out));
    ASSERT_TRUE(dir.exists(output));
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read(output)));
}

// An existing output is replaced by the whole new file: by its name, with
// its mode kept, or through a link, which stays and leads to the new file.
TEST(EndToEnd, ExistingOutputIsReplacedWhole) {
    namespace fs = std::filesystem;
    for (bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link" : "by its name");
        TempDir dir;
        dir.write("in.dem", three_by_two());
        fs::create_directory(dir / "data");
        dir.write("data/out.dem", std::string(20000, 'Z'));
        fs::permissions(dir / "data/out.dem", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        if (through_link) fs::create_symlink("data/out.dem", dir / "out.dem");
        // Another group, where the test may give one (root, or a member of group 1).
        struct stat before {};
        bool other_group = !testing_support::runs_windows_build() &&
                           chown((dir / "data/out.dem").c_str(), static_cast<uid_t>(-1), 1) == 0 &&
                           stat((dir / "data/out.dem").c_str(), &before) == 0;
        std::string name = through_link ? "out.dem" : "data/out.dem";
        RunResult r = testing_support::run_brunavel(dir, "in.dem\n" + name + "\n");
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("data/out.dem")));
        EXPECT_EQ(fs::is_symlink(dir / "out.dem"), through_link);
        if (!testing_support::runs_windows_build()) {
            EXPECT_EQ(fs::status(dir / "data/out.dem").permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
        struct stat after {};
        if (other_group && stat((dir / "data/out.dem").c_str(), &after) == 0) {
            EXPECT_EQ(after.st_gid, before.st_gid);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), {}), 1);  // nothing staged is left
    }
}

TEST(EndToEnd, NewOutputFileIsReadableAndWritableLessTheUmask) {
    SKIP_ON_THE_WINDOWS_BUILD("the mode of a new file under the umask is POSIX's");
    for (mode_t mask : {mode_t{0}, mode_t{027}}) {
        TempDir dir;
        dir.write("in.dem", three_by_two());
        mode_t before = umask(mask);  // the converter inherits it
        testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
        umask(before);
        auto perms = std::filesystem::status(dir / "out.dem").permissions();
        EXPECT_EQ(static_cast<mode_t>(perms), 0666 & ~mask) << std::oct << mask;
    }
}

TEST(EndToEnd, WrongSignatureIsConvertedWithAWarning) {
    microdem::Header h = three_by_two_header();
    h.signature = 10;
    TempDir dir;
    dir.write("in.dem", microdem::file_bytes(h, fixtures::kThreeByTwoElevations));
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: warning: the input file 'in.dem' lacks the MicroDem signature byte (13) after its text "
              "prefix; it is most likely not a MicroDem file\n");
    EXPECT_TRUE(SameBytes(transcript::banner() + input_asked() + "Not a Microdem DEM file or serious error. \n" +
                              kHeaderEcho + output_asked() + kCornerEcho + transcript::closing(),
                          r.out));
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
}

// Elevations in feet or decimetres are written as stored, under the unit
// codes of metres: the header's range alone is divided, and a warning says
// so after the header echo. It replaces an earlier output all the same.
TEST(EndToEnd, ElevationsNotInMetresConvertWithAWarning) {
    struct Case {
        std::uint8_t units;
        int divider;
        std::string warning;
    } cases[] = {
        {1, 3,
         "brunavel: the input's elevations are in feet (unit code 1), but the output labels them as metres; the "
         "output's elevations are feet\n"},
        {5, 10,
         "brunavel: the input's elevations are in decimetres (unit code 5), but the output labels them as metres; "
         "the output's elevations are decimetres\n"},
        {7, 1,
         "brunavel: the input's elevations are in units of code 7, which brunavel does not know, but the output "
         "labels them as metres; the output's elevations are in those units\n"},
    };
    const std::string metres = three_by_two_usgs();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.units));
        microdem::Header h = three_by_two_header();
        h.elevation_units = c.units;
        TempDir dir;
        dir.write("in.dem", microdem::file_bytes(h, fixtures::kThreeByTwoElevations));
        dir.write("out.dem", std::string("an earlier output"));
        RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.warning);
        usgs_model::TypeA a = fixtures::three_by_two_type_a(3, 2);
        a.min = -7 / c.divider;
        a.max = 400 / c.divider;
        EXPECT_TRUE(SameBytes(transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, c.units, 0),
                                                    usgs_model::corner_echo(c.divider, a)),
                              r.out));
        // The profiles are the metres file's, byte for byte.
        EXPECT_TRUE(SameBytes(usgs_model::type_a(a) + metres.substr(testing_support::kRecordBytes),
                              dir.read("out.dem")));
        // Between the header echo and the output question.
        RunResult joined =
            testing_support::run_brunavel(dir, "in.dem\nagain.dem\n", testing_support::RunOptions().join_errors());
        EXPECT_TRUE(SameBytes(transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, c.units, 0) + c.warning,
                                                    usgs_model::corner_echo(c.divider, a)),
                              joined.out));
    }
}

std::string sample_bytes() {
    std::ifstream sample(std::string(BRUNAVEL_SOURCE_DIR) + "/samples/terrain-120x100.dem", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(sample), {});
}

// The shipped sample, changed as a damaged file would be: without its
// signature byte it converts all the same, with the warning; cut in its
// grid it converts with voids.
TEST(EndToEnd, DamagedSampleStillConverts) {
    const std::string whole = sample_bytes();
    const std::size_t signature_at = whole.find('*') + 4;
    ASSERT_EQ(whole[signature_at], '\r');
    TempDir good_dir;
    good_dir.write("in.dem", whole);
    ASSERT_EQ(testing_support::run_brunavel(good_dir, "in.dem\nout.dem\n").exit_status, 0);
    const std::string good = good_dir.read("out.dem");

    std::string unsigned_sample = whole;
    unsigned_sample[signature_at] = 'X';
    std::string cut_sample = whole.substr(0, whole.size() - 2 * 150);  // the last one and a half columns
    struct Case {
        const char* what;
        std::string bytes;
        std::string err;
    } cases[] = {
        {"signature byte changed", unsigned_sample,
         "brunavel: warning: the input file 'in.dem' lacks the MicroDem signature byte (13) after its text prefix; "
         "it is most likely not a MicroDem file\n"},
        {"cut in its grid", cut_sample,
         "brunavel: warning: the input file 'in.dem' ends 300 bytes early; 150 elevations are missing and written "
         "as voids\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.dem", c.bytes);
        RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.err);
        ASSERT_TRUE(dir.exists("out.dem"));
        EXPECT_EQ(dir.read("out.dem").size(), good.size());
    }
}

// A GeoTIFF of a converted DEM, as GDAL writes it, picked as the input by
// mistake: refused before anything of it is shown, and asked again.
TEST(EndToEnd, GeoTiffIsRefused) {
    SKIP_ON_THE_WINDOWS_BUILD("the GeoTIFF is made by the test, once");
    if (testing_support::run_shell("command -v gdal_translate >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "gdal_translate is not installed (apt-get install gdal-bin)";
    }
    TempDir dir;
    dir.write("in.dem", three_by_two());
    ASSERT_EQ(testing_support::run_brunavel(dir, "in.dem\nout.usgs\n").exit_status, 0);
    std::string command =
        "cd " + shell_quoted(dir.path().string()) + " && gdal_translate -q -of GTiff out.usgs terrain.tif";
    ASSERT_EQ(testing_support::run_shell(command), 0);
    RunResult r = testing_support::run_brunavel(dir, "terrain.tif\nin.dem\nx.dem\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "brunavel: 'terrain.tif' is not a MicroDem DEM file: it is a TIFF image\n");
    EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho, input_asked({"terrain.tif"})), r.out));
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("x.dem")));
}

// A finished USGS DEM given back as the input, as a user mixing up the two
// files would: it is called what it is, and asked for again.
TEST(EndToEnd, OutputGivenBackAsInputIsNotConverted) {
    TempDir dir;
    dir.write("terrain.dem", sample_bytes());
    ASSERT_EQ(testing_support::run_brunavel(dir, "terrain.dem\nterrain.usgs.dem\n").exit_status, 0);
    const std::string usgs = dir.read("terrain.usgs.dem");
    ASSERT_EQ(usgs.size(), 121 * testing_support::kRecordBytes + 60);  // Type A, 120 profiles, Type C

    RunResult r = testing_support::run_brunavel(dir, "terrain.usgs.dem\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "brunavel: 'terrain.usgs.dem' is not a MicroDem DEM file: it is a USGS DEM file already\n" +
                         transcript::input_ended());
    EXPECT_TRUE(SameBytes(transcript::banner() + input_asked({"terrain.usgs.dem"}), r.out));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // nothing made
    EXPECT_TRUE(SameBytes(usgs, dir.read("terrain.usgs.dem")));
}

TEST(EndToEnd, EndOfInputAtEachQuestionEndsTheRun) {
    const std::string no_input = "brunavel: the answers ended before an input file was named; nothing was converted\n";
    struct Case {
        std::string script;
        std::string out;
        std::string err;
    } cases[] = {
        {"", transcript::banner() + input_asked(), no_input},
        {"missing.dem\n", transcript::banner() + input_asked({"missing.dem"}),
         why_not_open("missing.dem", said(kFileNotFound)) + no_input},
        {"empty.dem\n", transcript::banner() + input_asked({"empty.dem"}),
         "brunavel: the input file 'empty.dem' is empty\n" + no_input},
        {"in.dem\n", transcript::banner() + input_asked() + kHeaderEcho + output_asked(),
         "brunavel: the answers ended before an output file was named; nothing was written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        dir.write("in.dem", three_by_two());
        dir.write("empty.dem", std::string());
        RunResult r = testing_support::run_brunavel(dir, c.script, testing_support::RunOptions().timeout(10));
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_TRUE(SameBytes(c.out, r.out));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // in.dem and empty.dem alone
    }
}

// Elevations the file does not hold in full are voids: the last value and a
// half of column 3 are missing, so its profile has no values.
TEST(EndToEnd, TruncatedGridGivesVoidsAndAWarning) {
    std::vector<std::uint8_t> bytes = three_by_two();
    bytes.resize(bytes.size() - 3);
    TempDir dir;
    dir.write("in.dem", bytes);
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: warning: the input file 'in.dem' ends 3 bytes early; 2 elevations are missing and written as "
              "voids\n");
    EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho), r.out));
    std::string golden = three_by_two_usgs();
    std::string expected = golden.substr(0, 3 * testing_support::kRecordBytes) +
                           usgs_model::type_b({3, 140, 240, 32767, 0, {}}) + usgs_model::type_c();
    EXPECT_TRUE(SameBytes(expected, dir.read("out.dem")));
}

TEST(EndToEnd, ReadErrorInTheHeaderConvertsNothing) {
    SKIP_ON_THE_WINDOWS_BUILD("the read error comes from /proc/self/mem, a Linux file");
    TempDir dir;
    // Reading this process file at offset 0 fails with an I/O error.
    RunResult r = testing_support::run_brunavel(dir, "/proc/self/mem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "brunavel: error reading '/proc/self/mem': Input/output error; nothing was converted\n");
    EXPECT_TRUE(SameBytes(transcript::stopped_after_reading(""), r.out));
    EXPECT_FALSE(dir.exists("out.dem"));
}

// A read that fails inside the grid (a bad sector; made by a preloaded
// read() that fails after the header and two elevations): the elevations
// not read are voids, as those of a file cut there are, and the warning
// names the error.
TEST(EndToEnd, ReadErrorInTheGridGivesVoids) {
    SKIP_ON_THE_WINDOWS_BUILD("the failing read is preloaded into a Linux process");
    const std::vector<std::uint8_t> whole = three_by_two();
    const std::size_t held = whole.size() - 8;  // the header and two of the six elevations
    TempDir dir;
    dir.write("in.dem", whole);
    dir.write("cut.dem", std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(held)));
    ASSERT_EQ(testing_support::run_brunavel(dir, "cut.dem\ncut.usgs\n").exit_status, 1);
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n",
                                                testing_support::RunOptions()
                                                    .preload(FAILING_READ_LIBRARY)
                                                    .set("BRUNAVEL_FAIL_READ_AFTER", std::to_string(held)));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: warning: error reading 'in.dem': Input/output error; 4 elevations are unread and written as "
              "voids\n");
    EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho), r.out));
    EXPECT_TRUE(SameBytes(dir.read("cut.usgs"), dir.read("out.dem")));
}

TEST(EndToEnd, FullDeviceIsReportedAndLeftAlone) {
    TempDir dir;
    dir.write("in.dem", three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "in.dem\n/dev/full\n");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "brunavel: error writing '/dev/full': " + said(kDiskFull) + "\n");
    EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho), r.out));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// The file the output went into is removed, also when the name given is a
// link; the link is left, and so is an earlier output.
TEST(EndToEnd, OutputThatCannotBeWrittenInFullIsRemoved) {
    SKIP_ON_THE_WINDOWS_BUILD("the file size limit is POSIX's (windows_test has a case of its own)");
    enum class Name { plain, link, earlier };
    for (Name name : {Name::plain, Name::link, Name::earlier}) {
        SCOPED_TRACE(name == Name::plain  ? "by its name"
                     : name == Name::link ? "through a link"
                                          : "over an earlier output");
        TempDir dir;
        dir.write("in.dem", three_by_two());
        if (name == Name::link) std::filesystem::create_symlink("target.dem", dir / "out.dem");
        if (name == Name::earlier) dir.write("out.dem", std::string("an earlier output"));
        RunResult r =
            testing_support::run_brunavel(dir, "in.dem\nout.dem\n", testing_support::RunOptions().file_size(2000));
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, "brunavel: error writing 'out.dem': File too large\n" +
                             std::string(name == Name::earlier
                                             ? "brunavel: removed the incomplete output; 'out.dem' is left as it was\n"
                                             : "brunavel: removed the incomplete output file 'out.dem'\n"));
        EXPECT_TRUE(SameBytes(transcript::whole_run(kHeaderEcho, kCornerEcho), r.out));
        EXPECT_EQ(std::filesystem::exists(dir / "out.dem"), name == Name::earlier);  // through the link, too
        EXPECT_FALSE(dir.exists("target.dem"));
        EXPECT_EQ(std::filesystem::is_symlink(dir / "out.dem"), name == Name::link);
        if (name == Name::earlier) {
            EXPECT_TRUE(SameBytes("an earlier output", dir.read("out.dem")));
        }
        EXPECT_EQ(testing_support::staged_output(dir), std::filesystem::path());
    }
}

// A disk that fills up (a small tmpfs, mounted in a namespace of the run's
// own) leaves the earlier output as it was and nothing else.
TEST(EndToEnd, FullDiskLeavesTheEarlierOutput) {
    SKIP_ON_THE_WINDOWS_BUILD("a tmpfs in a mount namespace");
    TempDir dir;
    std::filesystem::create_directory(dir / "small");
    std::string probe = "cd " + shell_quoted(dir.path().string()) +
                        " && unshare -rm mount -t tmpfs -o size=64k tmpfs small >/dev/null 2>&1";
    if (testing_support::run_shell(probe) != 0) {
        GTEST_SKIP() << "unshare -rm mount is not allowed here (or not under valgrind): no small tmpfs to fill";
    }
    dir.write("in.dem", fixtures::wide_grid());
    dir.write("stdin", std::string("in.dem\nsmall/out.dem\n"));
    std::string inside = "mount -t tmpfs -o size=64k tmpfs small && printf earlier > small/out.dem && " +
                         testing_support::runner_command(testing_support::converter_binary()) +
                         " < stdin > out.txt 2> err.txt; echo $? > status.txt; cat small/out.dem > after.txt; "
                         "ls -A small > list.txt";
    std::string command = "cd " + shell_quoted(dir.path().string()) + " && unshare -rm sh -c " + shell_quoted(inside);
    ASSERT_EQ(testing_support::run_shell(command), 0);
    EXPECT_TRUE(SameBytes("1\n", dir.read("status.txt")));
    EXPECT_TRUE(
        SameBytes("brunavel: error writing 'small/out.dem': No space left on device\n"
                  "brunavel: removed the incomplete output; 'small/out.dem' is left as it was\n",
                  dir.read("err.txt")));
    EXPECT_TRUE(SameBytes("earlier", dir.read("after.txt")));
    EXPECT_TRUE(SameBytes("out.dem\n", dir.read("list.txt")));
}

// A reader of the output FIFO that stops early: the failed write is
// reported as every other, and the run ends with status 1.
TEST(EndToEnd, ClosedPipeIsAWriteError) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX FIFOs");
    TempDir dir;
    dir.write("in.dem", fixtures::wide_grid());
    ASSERT_EQ(mkfifo((dir / "f").c_str(), 0600), 0);
    testing_support::RunningBrunavel run(dir, "in.dem\nf\n");
    int reader = open((dir / "f").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    char first[1000];
    ASSERT_GT(read(reader, first, sizeof first), 0);
    close(reader);
    RunResult r = run.finish();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "brunavel: error writing 'f': Broken pipe\n");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "f"));
}

// Standard output closed before the run writes to it (the reader of a
// pipe gone, as in brunavel | head -1): the transcript is lost, the
// conversion is not.
TEST(EndToEnd, ClosedStandardOutputLosesNoConversion) {
    SKIP_ON_THE_WINDOWS_BUILD("a pipe whose reader has gone, as a POSIX pipeline gives it");
    TempDir dir;
    dir.write("in.dem", three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n", testing_support::RunOptions().close_output());
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
}

// Messages on standard error come after the console text that led to them.
TEST(EndToEnd, MessagesFollowTheConsoleTextBeforeThem) {
    TempDir dir;
    dir.write("in.dem", std::string("x*abc\n\x03\x00\x02\x00", 10));
    RunResult r = testing_support::run_brunavel(dir, "in.dem\n", testing_support::RunOptions().join_errors());
    const std::string shown = transcript::banner() + transcript::input_question();
    const std::string message = "brunavel: the input file 'in.dem' ends inside its header";
    EXPECT_TRUE(SameBytes(shown + message, r.out.substr(0, shown.size() + message.size())));
}

// An output written and closed in full is never removed, even when the
// program is ended at the closing key wait.
TEST(EndToEnd, SignalAtTheClosingWaitLeavesTheOutputWhole) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX signals (windows_test has Ctrl-C)");
    TempDir dir;
    dir.write("in.dem", three_by_two());
    testing_support::RunningBrunavel run(dir, "\nin.dem\nout.dem\n", testing_support::RunOptions().hold_input_open());
    ASSERT_TRUE(run.wait_for_output("\nPress any key to continue\n"));
    kill(run.pid(), SIGTERM);
    RunResult r = run.finish();
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(three_by_two_usgs(), dir.read("out.dem")));
}

// A grid large enough that the converter is still writing when it is
// stopped; it is then ended by each signal in turn.
using testing_support::stopped_while_writing;
using testing_support::write_large_grid;

// The file being written is removed; an earlier output in its place is
// left as it was. (Under valgrind or an emulator, which keep the last
// real-time signal for themselves, that one is left out.)
TEST(EndToEnd, SignalWhileWritingRemovesTheOutput) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX signals (windows_test has Ctrl-C)");
    TempDir dir;
    write_large_grid(dir);
    const std::string earlier = "an earlier output";
    std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGRTMIN};
#ifndef BRUNAVEL_TESTS_UNDER_VALGRIND
    if (testing_support::runner_words("brunavel").size() == 1) signals.push_back(SIGRTMAX);
#endif
    for (bool over_earlier : {false, true}) {
        for (int signal_number : signals) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + (over_earlier ? ", over an earlier output" : ""));
            auto prepare = [&] {
                if (over_earlier) dir.write("out.dem", earlier);
            };
            RunResult r;
            ASSERT_TRUE(stopped_while_writing(
                dir, {}, [&](int pid) { kill(pid, signal_number); }, r, prepare))
                << "the conversion always ended before it could be stopped";
            EXPECT_EQ(r.signal, signal_number);
            EXPECT_EQ(r.err, over_earlier
                                 ? "brunavel: interrupted; removed the incomplete output; 'out.dem' is left as it was\n"
                                 : "brunavel: interrupted; removed the incomplete output file 'out.dem'\n");
            EXPECT_EQ(dir.exists("out.dem"), over_earlier);
            if (over_earlier) {
                EXPECT_TRUE(SameBytes(earlier, dir.read("out.dem")));
            }
            EXPECT_EQ(testing_support::staged_output(dir), std::filesystem::path());
            std::filesystem::remove(dir / "out.dem");
        }
    }
}

// What the staged file's name names by the time of the signal is not the
// file that was being written: it stays, and so does the moved file. (On a
// file system without unnamed files, which the preloaded library makes of
// this one, as only there the file written has a name.)
TEST(EndToEnd, SignalWhileWritingLeavesAFilePutInTheOutputsPlace) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX signals (windows_test has Ctrl-C)");
    TempDir dir;
    write_large_grid(dir);
    RunResult r;
    std::filesystem::path staged;
    ASSERT_TRUE(stopped_while_writing(
        dir, testing_support::RunOptions().file_faults({"BRUNAVEL_NO_TMPFILE"}),
        [&](int pid) {
            staged = testing_support::staged_output(dir);
            std::filesystem::rename(staged, dir / "moved.dem");
            dir.write(staged.filename().string(), std::string("someone else's"));
            kill(pid, SIGINT);
        },
        r));
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes("someone else's", dir.read(staged.filename().string())));
    EXPECT_TRUE(dir.exists("moved.dem"));
    EXPECT_FALSE(dir.exists("out.dem"));
}

// Started to ignore SIGHUP (nohup), it goes on ignoring it while writing.
TEST(EndToEnd, IgnoredHangupStaysIgnoredWhileWriting) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX signals (windows_test has Ctrl-C)");
    TempDir dir;
    write_large_grid(dir);
    RunResult r;
    ASSERT_TRUE(stopped_while_writing(
        dir, testing_support::RunOptions().ignore_sighup(), [](int pid) { kill(pid, SIGHUP); }, r));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::filesystem::file_size(dir / "out.dem"), testing_support::kLargeGridOutputBytes);
}

// Only a regular file is ever removed: a FIFO that the converter is
// writing into when it is ended stays.
TEST(EndToEnd, SignalWhileWritingLeavesAFifo) {
    SKIP_ON_THE_WINDOWS_BUILD("POSIX signals and FIFOs");
    TempDir dir;
    dir.write("in.dem", fixtures::wide_grid());
    ASSERT_EQ(mkfifo((dir / "out.dem").c_str(), 0600), 0);
    testing_support::RunningBrunavel run(dir, "in.dem\nout.dem\n");
    int reader = open((dir / "out.dem").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    char first[1024];
    ASSERT_GT(read(reader, first, sizeof first), 0);  // writing has begun, and now waits for room
    kill(run.pid(), SIGINT);
    RunResult r = run.finish();
    close(reader);
    EXPECT_EQ(r.signal, SIGINT);
    EXPECT_EQ(r.err.find("removed"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "out.dem"));
}

}  // namespace
