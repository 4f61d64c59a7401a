// Broken and odd MicroDem files through the real binary: each gives its
// console transcript, its output bytes (or no output) and its exit status,
// and nothing on standard error but the converter's own messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brunavel.h"
#include "support/fixtures.h"
#include "support/processes.h"
#include "support/run.h"
#include "support/same_bytes.h"
#include "support/transcript.h"
#include "support/usgs_model.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::RunResult;
using testing_support::SameBytes;
using testing_support::TempDir;

Bytes header_only(microdem::Header h) { return microdem::header_bytes(h); }

Bytes with(Bytes bytes, const std::string& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

// A refused in.dem is asked for again, as a name that does not open; these
// runs answer it alone, so the answers end there. On standard error: why,
// then the end of the answers.
std::string stopped_in_header(const std::string& what) {
    return "brunavel: the input file 'in.dem' " + what + "\n" + transcript::input_ended();
}

std::string refused(const std::string& reason) {
    return "brunavel: 'in.dem' is not a MicroDem DEM file: " + reason + "\n" + transcript::input_ended();
}

// The answers: a file that converts is followed by the output's name.
std::string script(bool converts) { return converts ? "in.dem\nout.dem\n" : "in.dem\n"; }

// A file in which no '*' after the first byte ends a text prefix, and
// which holds a byte that is no text.
std::string not_microdem(std::size_t bytes) {
    return refused("no '*' ends a text prefix in its " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"));
}

// A file of text alone, with no '*' after its first byte.
const std::string kOnlyText = refused("it holds only text");

// Of a refused file nothing is shown but the failure message, and the question again.
const std::string kRefusedRun = transcript::banner() + transcript::input_question() +
                                transcript::cannot_open("in.dem") + transcript::input_question();

std::vector<usgs_model::Profile> three_by_two_profiles(int dx, int dy) {
    return {{1, 120, 240, 120, 120, {120}},
            {2, 120.0 + dx, 240.0 + dy, 95, 95, {95}},  // after one void at the start
            {3, 120.0 + 2 * dx, 240, -32768, 0, {9000, -32768}}};
}

std::string usgs_file(const usgs_model::TypeA& a, const std::vector<usgs_model::Profile>& profiles) {
    std::string s = usgs_model::type_a(a);
    for (const usgs_model::Profile& p : profiles) s += usgs_model::type_b(p);
    return s + usgs_model::type_c();
}

struct BadInput {
    const char* what;
    Bytes bytes;
    std::string out;
    std::optional<std::string> usgs;  // none: no output file is made
    int exit_status;
    std::string err;
};

std::vector<BadInput> bad_inputs() {
    using fixtures::three_by_two_header;
    std::vector<BadInput> rows;

    // Refused once the header is read: nothing of it is shown, no output is made.
    rows.push_back({"one byte", {'M'}, kRefusedRun, std::nullopt, 1, kOnlyText});
    rows.push_back(
        {"no '*' after the first byte", {'*', 'a', 'b', 'c', 13, 3, 0}, kRefusedRun, std::nullopt, 1, not_microdem(7)});
    rows.push_back(
        {"text after a first byte that is none", {1, 'a', 'b'}, kRefusedRun, std::nullopt, 1, not_microdem(3)});
    rows.push_back({"a text file saved on Windows: UTF-8, a tab, CR LF, Ctrl-Z at the end",
                    with({}, "H\xC3\xB6he\tm\r\n1204\r\n\x1A"), kRefusedRun, std::nullopt, 1, kOnlyText});
    const std::string usgs = fixtures::checked_in("three-by-two.usgs");
    rows.push_back({"a USGS DEM that the converter wrote", Bytes(usgs.begin(), usgs.end()), kRefusedRun, std::nullopt,
                    1, refused("it is a USGS DEM file already")});
    const std::string csv = "x,y,z\n500010,3999990,1204\n";
    rows.push_back({"a CSV text of elevations", with({}, csv), kRefusedRun, std::nullopt, 1, kOnlyText});
    rows.push_back({"a header of ten bytes",
                    {'x', '*', 'a', 'b', 'c', '\n', 3, 0, 2, 0},
                    kRefusedRun,
                    std::nullopt,
                    1,
                    stopped_in_header("ends inside its header: it holds 10 of the 138 bytes of its text prefix and "
                                      "header body")});

    // Files of other formats, by their signature, each followed by a '*' and
    // as many bytes as a whole header: only the signature refuses them.
    struct OtherFormat {
        std::string signature;
        const char* format;
    };
    // clang-format off
    const OtherFormat others[] = {
        {std::string("II*\0", 4), "a TIFF image"},          {std::string("MM\0*", 4), "a TIFF image"},
        {std::string("II+\0", 4), "a TIFF image"},          {std::string("MM\0+", 4), "a TIFF image"},
        {"\x89PNG\r\n\x1A\n", "a PNG image"},              {"\xFF\xD8\xFF\xE0", "a JPEG image"},
        {"GIF87a", "a GIF image"},                           {"GIF89a", "a GIF image"},
        {"PK\x03\x04", "a zip archive"},                     {"\x1F\x8B\x08", "a gzip archive"},
        {std::string("\xFD" "7zXZ\0", 6), "an xz archive"}, {"7z\xBC\xAF\x27\x1C", "a 7z archive"},
        {"%PDF-1.7", "a PDF document"},                      {"\x89HDF\r\n\x1A\n", "an HDF5 file"},
        {"CDF\x01", "a netCDF file"},                         {"CDF\x02", "a netCDF file"},
    };
    // clang-format on
    for (const OtherFormat& other : others) {
        Bytes bytes = with({}, other.signature + "*");
        bytes.resize(bytes.size() + 3 + microdem::kHeaderBodySize + 12, 13);
        rows.push_back({other.format, bytes, kRefusedRun, std::nullopt, 1,
                        refused(std::string("it is ") + other.format)});
    }

    // A text prefix is text: a control byte before its '*' refuses the file,
    // one after the '*' (among the three bytes of any value) does not. Of
    // two, the first is named.
    struct ControlByte {
        const char* what;
        std::string text;  // before the '*'
        const char* reason;
    };
    const ControlByte controls[] = {
        {"a control byte in the text prefix",
         "Micro\x01"
         "Dem",
         "its text prefix holds the byte 0x01 at offset 5, which is not text"},
        {"DEL in the text prefix",
         "Micro\x7F"
         "Dem",
         "its text prefix holds the byte 0x7F at offset 5, which is not text"},
        {"two control bytes in the text prefix",
         "Mi\x02"
         "cro\x1B"
         "Dem",
         "its text prefix holds the byte 0x02 at offset 2, which is not text"},
    };
    for (const ControlByte& c : controls) {
        microdem::Header control = three_by_two_header();
        control.prefix = c.text + "*" + '\0' + '\0' + '\0';
        rows.push_back({c.what, microdem::file_bytes(control, fixtures::kThreeByTwoElevations), kRefusedRun,
                        std::nullopt, 1, refused(c.reason)});
    }

    // Without the signature byte, a grid that cannot be this file's.
    auto no_signature = [&](const char* what, int columns, int rows_per_column, const std::string& reason) {
        microdem::Header h = three_by_two_header();
        h.signature = 10;
        h.columns = static_cast<std::int16_t>(columns);
        h.rows = static_cast<std::int16_t>(rows_per_column);
        rows.push_back({what, microdem::file_bytes(h, fixtures::kThreeByTwoElevations), kRefusedRun, std::nullopt, 1,
                        refused(reason)});
    };
    no_signature("no signature and no columns", 0, 2,
                 "its header gives a grid of 0 columns of 2 elevations and no signature byte");
    no_signature("no signature and negative rows", 3, -2,
                 "its header gives a grid of 3 columns of -2 elevations and no signature byte");
    no_signature("no signature and more than twice the grid the file holds", 7, 2,
                 "its header gives a grid of 7 columns of 2 elevations and no signature byte, and only 12 bytes "
                 "follow the header");

    // The bound from both sides, on a file without the signature byte that
    // is cut in its grid: of its 6 elevations, 6 bytes (3 elevations) still
    // convert, with voids and both warnings; 5 bytes are too few.
    microdem::Header unsigned_header = three_by_two_header();
    unsigned_header.signature = 10;
    Bytes unsigned_cut = microdem::file_bytes(unsigned_header, fixtures::kThreeByTwoElevations);
    unsigned_cut.resize(unsigned_cut.size() - 6);
    usgs_model::TypeA cut_a = fixtures::three_by_two_type_a(3, 2);
    rows.push_back(
        {"no signature and half the grid", unsigned_cut,
         transcript::whole_run("Not a Microdem DEM file or serious error. \n" +
                                   usgs_model::header_echo(3, 2, 120, 240, 0, 0),
                               usgs_model::corner_echo(1, cut_a)),
         usgs_file(cut_a, {{1, 120, 240, 120, 120, {120}}, {2, 130, 240, 32767, 0, {}}, {3, 140, 240, 32767, 0, {}}}),
         1,
         "brunavel: warning: the input file 'in.dem' lacks the MicroDem signature byte (13) after its text "
         "prefix; it is most likely not a MicroDem file\n"
         "brunavel: warning: the input file 'in.dem' ends 6 bytes early; 3 elevations are missing and written as "
         "voids\n"});
    unsigned_cut.pop_back();
    rows.push_back({"no signature and a byte less than half the grid", unsigned_cut, kRefusedRun, std::nullopt, 1,
                    refused("its header gives a grid of 3 columns of 2 elevations and no signature byte, and only 5 "
                            "bytes follow the header")});

    // A grid without columns or rows, signature and all, would give a DEM
    // that no reader opens: refused at the question.
    auto counts = [&](const char* what, int columns, int rows_per_column, const char* gives) {
        microdem::Header h = three_by_two_header();
        h.columns = static_cast<std::int16_t>(columns);
        h.rows = static_cast<std::int16_t>(rows_per_column);
        rows.push_back({what, header_only(h), kRefusedRun, std::nullopt, 1,
                        std::string("brunavel: 'in.dem' cannot be converted: its header gives ") + gives + "\n" +
                            transcript::input_ended()});
    };
    counts("negative column count", -3, 2, "-3 columns");
    counts("no columns, no rows", 0, 0, "0 columns");
    counts("negative row count", 2, -4, "-4 rows");
    counts("the most negative column count", -32768, 5, "-32768 columns");

    usgs_model::TypeA a = fixtures::three_by_two_type_a(3, 2);

    // The '*' is looked for in the first MiB alone: on its last byte it
    // ends the prefix, one byte further it is not looked at.
    constexpr std::size_t kMiB = 1 << 20;
    microdem::Header long_prefix = three_by_two_header();
    long_prefix.prefix = std::string(kMiB - 1, 'x') + "*abc";
    rows.push_back({"a '*' on the last byte of the first MiB",
                    microdem::file_bytes(long_prefix, fixtures::kThreeByTwoElevations),
                    transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, 0, 0), usgs_model::corner_echo(1, a)),
                    usgs_file(a, three_by_two_profiles(10, 30)), 0, ""});
    long_prefix.prefix = std::string(kMiB, 'x') + "*abc";
    rows.push_back({"the first '*' just past the first MiB",
                    microdem::file_bytes(long_prefix, fixtures::kThreeByTwoElevations), kRefusedRun, std::nullopt, 1,
                    refused("no '*' ends a text prefix in its first 1048576 bytes")});

    microdem::Header layout = three_by_two_header();
    layout.prefix = "\x01Tab\tCR\rLF\nEOF\x1A\xC3\xA9*\x01\x02\x03";
    rows.push_back({"a text prefix of layout controls and UTF-8, control bytes around it",
                    microdem::file_bytes(layout, fixtures::kThreeByTwoElevations),
                    transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, 0, 0), usgs_model::corner_echo(1, a)),
                    usgs_file(a, three_by_two_profiles(10, 30)), 0, ""});
    rows.push_back({"bytes after the grid", with(fixtures::three_by_two(), "TRAILING\r\n"),
                    transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, 0, 0), usgs_model::corner_echo(1, a)),
                    usgs_file(a, three_by_two_profiles(10, 30)), 0, ""});

    // Bytes that a text-mode read would change: CR LF (2573), a lone CR and
    // LF (13, 10) and Ctrl-Z (26, 6682).
    rows.push_back({"elevations stored as CR LF and Ctrl-Z bytes",
                    microdem::file_bytes(three_by_two_header(), {2573, 26, 10, 13, 6682, 3338}),
                    transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, 0, 0), usgs_model::corner_echo(1, a)),
                    usgs_file(a, {{1, 120, 240, 26, 2573, {2573, 26}},
                                  {2, 130, 240, 10, 13, {10, 13}},
                                  {3, 140, 240, 3338, 6682, {6682, 3338}}}),
                    0, ""});

    microdem::Header ff = three_by_two_header();
    ff.x_spacing = ff.y_spacing = ff.elevation_units = ff.utm_zone = ff.dem_used = ff.spacing_units = 0xFF;
    ff.datum = {'\xFF', '\xFF', '\xFF', '\xFF', '\xFF'};
    usgs_model::TypeA ff_a = fixtures::three_by_two_type_a(3, 2, 255, 255);
    ff_a.zone = 255;
    ff_a.min = -7;  // unit code 255: divider 1
    ff_a.max = 400;
    ff_a.horizontal_datum = '4';
    rows.push_back({"byte fields at 0xFF", microdem::file_bytes(ff, fixtures::kThreeByTwoElevations),
                    transcript::whole_run(usgs_model::header_echo(3, 2, 120, 240, 255, 255),
                                          usgs_model::corner_echo(1, ff_a)),
                    usgs_file(ff_a, three_by_two_profiles(255, 255)), 1,
                    "brunavel: the input's elevations are in units of code 255, which brunavel does not know, but the "
                    "output labels them as metres; the output's elevations are in those units\n"});
    return rows;
}

TEST(BadInput, EachGivesItsTranscriptOutputAndStatus) {
    for (const BadInput& c : bad_inputs()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.dem", c.bytes);
        auto r =
            testing_support::run_brunavel(dir, script(c.usgs.has_value()), testing_support::RunOptions().timeout(20));
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, c.exit_status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(SameBytes(c.out, r.out));
        ASSERT_EQ(dir.exists("out.dem"), c.usgs.has_value());
        if (c.usgs) {
            EXPECT_TRUE(SameBytes(*c.usgs, dir.read("out.dem")));
        }
    }
}

bool gdalmanage_installed() { return testing_support::run_shell("command -v gdalmanage >/dev/null 2>&1") == 0; }

// Whether GDAL's USGS DEM driver identifies the file name in dir, by gdalmanage.
bool gdal_identifies_usgs_dem(const TempDir& dir, const std::string& name) {
    std::string command = "cd " + testing_support::shell_quoted(dir.path().string()) + " && gdalmanage identify " +
                          testing_support::shell_quoted(name) + " > identified.txt 2>&1";
    return testing_support::run_shell(command) == 0 && dir.read("identified.txt") == name + ": USGSDEM\n";
}

// A USGS DEM is told by the fixed fields at the start of its Type A record,
// each an integer right-justified in six columns: the level code (1 to 4),
// the pattern code (1, a regular grid), the reference system (0 to 3) and
// the zone. The hand-written fixture with one field changed; where brunavel
// calls a file a USGS DEM, GDAL's USGS DEM driver identifies it too.
TEST(BadInput, UsgsDemIsToldByTheFixedFieldsOfItsTypeARecord) {
    const std::string usgs = fixtures::checked_in("three-by-two.usgs");
    const bool gdal = gdalmanage_installed();
    if (!gdal) std::cout << "GDAL's verdicts not compared: gdalmanage is not installed (apt-get install gdal-bin)\n";
    struct Case {
        std::size_t column;  // the field's first column, from 1
        std::string text;
        bool usgs;
    } cases[] = {
        {145, "     2", true},  {145, "     4", true},  {145, "     0", false}, {145, "     5", false},
        {145, "    01", false}, {145, " 1    ", false}, {151, "     2", false}, {151, "     0", false},
        {157, "     0", true},  {157, "     2", true},  {157, "     3", true},  {157, "     4", false},
        {157, " -9999", false}, {163, "     0", true},  {163, "   -18", true},  {163, "  3101", true},
        {163, "      ", false}, {163, "    -0", false}, {163, "   1 8", false}, {163, "  +18 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("columns " + std::to_string(c.column) + " '" + c.text + "'");
        std::string bytes = usgs;
        bytes.replace(c.column - 1, c.text.size(), c.text);
        TempDir dir;
        dir.write("in.dem", bytes);
        RunResult r = testing_support::run_brunavel(dir, script(false));
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.usgs ? refused("it is a USGS DEM file already") : kOnlyText);
        EXPECT_TRUE(SameBytes(kRefusedRun, r.out));
        EXPECT_FALSE(dir.exists("out.dem"));
        if (c.usgs && gdal) {
            EXPECT_TRUE(gdal_identifies_usgs_dem(dir, "in.dem")) << "GDAL does not take it for a USGS DEM";
        }
    }
    // The fields in full, and not a column less.
    for (std::size_t size : {std::size_t{168}, std::size_t{167}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        TempDir dir;
        dir.write("in.dem", usgs.substr(0, size));
        RunResult r = testing_support::run_brunavel(dir, script(false));
        EXPECT_EQ(r.err, size == 168 ? refused("it is a USGS DEM file already") : kOnlyText);
    }
}

// A device that never ends is not read for ever: no '*' in its first MiB
// refuses it.
TEST(BadInput, EndlessDeviceIsRefusedAtOnce) {
    SKIP_ON_THE_WINDOWS_BUILD("/dev/zero is a POSIX device");
    TempDir dir;
    auto r = testing_support::run_brunavel(dir, "/dev/zero\n");
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err,
              "brunavel: '/dev/zero' is not a MicroDem DEM file: no '*' ends a text prefix in its first 1048576 "
              "bytes\n" +
                  transcript::input_ended());
    EXPECT_TRUE(SameBytes(transcript::banner() + transcript::input_question() + transcript::cannot_open("/dev/zero") +
                              transcript::input_question(),
                          r.out));
}

// The working directory moved to dir while it lives, and moved back after.
class InDirectory {
public:
    explicit InDirectory(const TempDir& dir) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir.path());
    }
    ~InDirectory() { std::filesystem::current_path(before_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path before_;
};

// The whole run of the converter inside this process, in dir, on the
// console script, closing dialogue included: what run_brunavel gives for
// the binary, without starting one.
RunResult run_in_process(const TempDir& dir, const std::string& script) {
    InDirectory in(dir);
    RunResult r;
    Console console = Console::scripted(script);
    std::shared_ptr<const Console::Written> written = console.written();
    { brunavel c(r.exit_status, std::move(console)); }
    r.out = written->transcript;
    r.err = written->errors;
    return r;
}

// Random bytes of several sizes are never taken for a MicroDem file.
TEST(BadInput, RandomBytesAreRefused) {
    std::uint32_t state = 2463534242u;  // xorshift32, a fixed sequence
    for (std::size_t size : {std::size_t{3}, std::size_t{140}, std::size_t{1000}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        Bytes bytes(size);
        for (std::uint8_t& b : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = static_cast<std::uint8_t>(state);
        }
        TempDir dir;
        dir.write("in.dem", bytes);
        RunResult r = testing_support::run_brunavel(dir, script(false));
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_TRUE(SameBytes(kRefusedRun, r.out));
        EXPECT_TRUE(r.err.starts_with("brunavel: 'in.dem' is not a MicroDem DEM file: ")) << r.err;
        // The reason is one line, and the run goes on to ask again.
        EXPECT_EQ(r.err.find('\n') + 1 + transcript::input_ended().size(), r.err.size()) << r.err;
        EXPECT_FALSE(r.err.substr(0, r.err.find('\n')).ends_with("; nothing was converted")) << r.err;
        EXPECT_TRUE(r.err.ends_with(transcript::input_ended())) << r.err;
        EXPECT_FALSE(dir.exists("out.dem"));
    }
}

// The offsets in the three-by-two file at which the reader's view of it changes.
struct Layout {
    std::size_t star;    // the '*' that ends the text of the prefix
    std::size_t prefix;  // the end of the prefix: the signature byte
    std::size_t header;  // the end of the header body: the first elevation
    std::size_t whole;
};

// The cuts that the binary itself is run on: the others are left to the
// converter in this process, which runs the same code.
std::vector<std::size_t> boundary_cuts(const Layout& at) {
    return {0,                            // an empty file
            at.star / 2,                  // inside the text of the prefix
            at.star,                      // just before the '*'
            at.star + 1,                  // just after it
            at.prefix,                    // at the signature
            (at.prefix + at.header) / 2,  // inside the header body
            at.header,                    // at the first elevation
            at.header + 1,                // half an elevation
            at.whole - 3,                 // inside the last column
            at.whole - 1,                 // one byte short
            at.whole};                    // the whole file
}

// The three-by-two file cut at every offset. Cut inside its header, it is
// not converted: nothing of the header is shown, standard error says how
// much of the header the file holds, and the file is asked for again.
// Cut inside its grid, it converts exactly like the whole file with the
// elevations it lacks in full set to voids, and says how many they are.
// Every cut is converted in this process; at the boundary cuts the binary
// must give the same transcript, errors, status and output bytes.
TEST(BadInput, FileCutAtEveryOffset) {
    const Bytes whole = fixtures::three_by_two();
    const std::string prefix = microdem::Header{}.prefix;
    const Layout at{prefix.find('*'), prefix.size(), prefix.size() + microdem::kHeaderBodySize, whole.size()};
    ASSERT_EQ(whole.size(), at.header + 12);
    const std::vector<std::size_t> end_to_end = boundary_cuts(at);

    // The warning of a cut inside the grid, by the bytes of the grid that
    // the file holds.
    const std::string ends_early[] = {
        "brunavel: warning: the input file 'in.dem' ends 12 bytes early; 6 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 11 bytes early; 6 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 10 bytes early; 5 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 9 bytes early; 5 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 8 bytes early; 4 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 7 bytes early; 4 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 6 bytes early; 3 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 5 bytes early; 3 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 4 bytes early; 2 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 3 bytes early; 2 elevations are missing and written as "
        "voids\n",
        "brunavel: warning: the input file 'in.dem' ends 2 bytes early; 1 elevation is missing and written as a void\n",
        "brunavel: warning: the input file 'in.dem' ends 1 byte early; 1 elevation is missing and written as a void\n",
        "",
    };
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        TempDir dir;
        dir.write("in.dem", Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        const std::string answers = script(cut >= at.header);
        RunResult r = run_in_process(dir, answers);
        EXPECT_EQ(r.exit_status, cut == whole.size() ? 0 : 1);

        if (cut < at.header) {
            EXPECT_TRUE(SameBytes(kRefusedRun, r.out));
            std::string held = std::to_string(cut);
            EXPECT_EQ(r.err, cut == 0 ? stopped_in_header("is empty")
                             : cut <= at.star
                                 ? kOnlyText
                                 : stopped_in_header("ends inside its header: it holds " + held +
                                                     " of the 145 bytes of its text prefix and header body"));
            EXPECT_FALSE(dir.exists("out.dem"));
        } else {
            // Elevations from the first that the file lacks in full on are voids.
            std::size_t held = (cut - at.header) / 2;
            Bytes voided = whole;
            for (std::size_t k = held; k < 6; ++k) {
                voided[at.header + 2 * k] = 0xF1;  // -9999
                voided[at.header + 2 * k + 1] = 0xD8;
            }
            dir.write("voided.dem", voided);
            RunResult v = run_in_process(dir, "voided.dem\nvoided.out\n");
            ASSERT_EQ(v.exit_status, 0);
            EXPECT_TRUE(SameBytes(v.out, r.out));
            EXPECT_TRUE(SameBytes(dir.read("voided.out"), dir.read("out.dem")));
            EXPECT_EQ(r.err, ends_early[cut - at.header]);
        }

        if (std::find(end_to_end.begin(), end_to_end.end(), cut) == end_to_end.end()) continue;
        TempDir binary_dir;
        binary_dir.write("in.dem", dir.read("in.dem"));
        RunResult b = testing_support::run_brunavel(binary_dir, answers);
        ASSERT_FALSE(b.timed_out);
        EXPECT_EQ(b.exit_status, r.exit_status);
        EXPECT_TRUE(SameBytes(b.out, r.out));
        EXPECT_EQ(b.err, r.err);
        ASSERT_EQ(binary_dir.exists("out.dem"), dir.exists("out.dem"));
        if (dir.exists("out.dem")) {
            EXPECT_TRUE(SameBytes(dir.read("out.dem"), binary_dir.read("out.dem")));
        }
    }
}

}  // namespace

namespace {

// A FIFO tells no size: a header without the signature byte cannot be
// checked against the bytes that follow it, and the file is converted with
// its warning, also when a regular file was refused before it.
TEST(BadInput, InputWithoutItsSignatureFromAFifoIsConvertedWithItsWarning) {
    SKIP_ON_THE_WINDOWS_BUILD("a FIFO is POSIX's");
    microdem::Header unsigned_header = fixtures::three_by_two_header();
    unsigned_header.signature = 10;
    const Bytes bytes = microdem::file_bytes(unsigned_header, fixtures::kThreeByTwoElevations);
    for (bool after_a_refusal : {false, true}) {
        SCOPED_TRACE(after_a_refusal ? "after an empty regular file refused" : "first");
        TempDir dir;
        dir.write("in.bytes", bytes);
        dir.write("empty.dem", std::string());
        ASSERT_EQ(mkfifo((dir / "in.fifo").c_str(), 0600), 0);
        testing_support::RunningShell feeder("cat " + testing_support::shell_quoted((dir / "in.bytes").string()) +
                                             " > " + testing_support::shell_quoted((dir / "in.fifo").string()));
        RunResult r = testing_support::run_brunavel(dir, std::string(after_a_refusal ? "empty.dem\n" : "") +
                                                             "in.fifo\nout.dem\n");
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, std::string(after_a_refusal ? "brunavel: the input file 'empty.dem' is empty\n" : "") +
                             "brunavel: warning: the input file 'in.fifo' lacks the MicroDem signature byte (13) "
                             "after its text prefix; it is most likely not a MicroDem file\n");
        EXPECT_EQ(dir.read("out.dem").size(), fixtures::three_by_two_usgs().size());
        feeder.wait();
    }
}

}  // namespace
