/*
 * Reads small DEM files built in memory and checks what the converter makes of them. Each test
 * wraps its bytes in a Loaded, which runs the conversion in reading-only mode, then looks at the
 * echoed transcript, the error text, the decoded fields, and the pair of exit_status and run. A
 * warning sets exit_status to 1 but leaves run at going_on, while input with nothing to convert
 * ends with run at stopped. Since the converter outlives the reading, a test can also ask its
 * stream for the next byte and so learn exactly where reading ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "microdem_writer.h"
#include "support/conversion.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file read, and nothing written; the converter keeps reading from bytes.
struct Loaded {
    // The default name reappears in the expected messages as 'in.dem'.
    explicit Loaded(Bytes given, const char* name = "in.dem")
        : bytes(std::move(given)),
          read(testing_support::convert(bytes, testing_support::ConvertOptions().named(name).reading_only())),
          converter(*read.converter) {}
    // Members are initialised in the order declared here: the bytes must exist before the
    // conversion reads them, and the conversion before the reference to its converter is bound.
    // Destruction runs the other way, so the bytes go last.
    Bytes bytes;
    testing_support::Conversion read;
    brunavel& converter;
    const std::string& echo() const { return read.transcript; }
    const std::string& errors() const { return read.errors; }
};

// Header values chosen to show each decoding rule.
microdem::Header decoding_header() {
    microdem::Header h;
    h.columns = 3;
    h.rows = 2;
    h.max_elevation = 812;
    h.min_elevation = -7;
    h.x_spacing = 30;
    h.y_spacing = 200;   // 0xC8: a byte field is unsigned
    h.basex = 123456;    // 0x40 0xE2 0x01
    h.basey = 16777215;  // 0xFF 0xFF 0xFF
    h.elevation_units = 1;
    h.utm_zone = 18;
    h.dem_used = 7;
    h.spacing_units = 2;
    h.datum = {'N', 'A', 'D', '2', 'C'};
    return h;
}

// The grid is stored column by column, so with 3 columns of 2 rows the pairs are 11 and 12, 21 and
// 22, -9999 and 32767.
const std::vector<std::int16_t> kSixValues = {11, 12, 21, 22, -9999, 32767};

// The warning that the header's unit code 1 gives, after the header echo.
const std::string kInFeet =
    "brunavel: the input's elevations are in feet (unit code 1), but the output labels them as metres; the "
    "output's elevations are feet\n";

TEST(Reader, HeaderFieldsEchoAndGridOrder) {
    Bytes bytes = microdem::file_bytes(decoding_header(), kSixValues);
    bytes.push_back(0x5A);  // after the grid: never read
    Loaded l(bytes);
    const brunavel& c = l.converter;
    EXPECT_EQ(l.echo(),
              "number_columns is:  3\n"
              "number_rows is:  2\n"
              "basex_ut is:  123456\n"
              "basey_ut is:  16777215\n"
              "\n"
              "elevation_units_type is:  1\n"
              "spacing_units is:  2\n");
    // The range is kept as stored: still 812 after reading, although feet give a divider of 3.
    EXPECT_EQ(c.max_elevation, 812);
    EXPECT_EQ(c.min_elevation, -7);
    EXPECT_EQ(c.x_spacing, 30);
    EXPECT_EQ(c.y_spacing, 200);
    EXPECT_EQ(c.basex_float, 123456.0f);
    // 16777215 is 2^24 - 1, which a float still holds exactly, so comparing for equality is sound.
    EXPECT_EQ(c.basey_float, 16777215.0f);
    EXPECT_EQ(c.elevation_divider, 3);
    EXPECT_EQ(c.utm_zone, 18);
    EXPECT_EQ(c.dem_used, 7);
    // The length is passed explicitly, so the check doesn't depend on a null after the five
    // characters.
    EXPECT_EQ(std::string(c.datum, 5), "NAD2C");
    // ASSERT rather than EXPECT, since the lines below index the array and must not run on a null
    // pointer.
    ASSERT_NE(c.raw_array, nullptr);
    EXPECT_EQ(c.raw_array[0][0], 11);
    EXPECT_EQ(c.raw_array[0][1], 12);
    EXPECT_EQ(c.raw_array[1][0], 21);
    EXPECT_EQ(c.raw_array[1][1], 22);
    EXPECT_EQ(c.raw_array[2][0], -9999);
    EXPECT_EQ(c.raw_array[2][1], 32767);
    EXPECT_EQ(l.errors(), kInFeet);
    EXPECT_EQ(c.exit_status, 1);
    // Getting the extra byte shows that reading ended right behind the last elevation. It goes
    // through l.converter because get() changes the stream and c is const.
    EXPECT_EQ(l.converter.infile1.get(), 0x5A);
}

TEST(Reader, PrefixLengthDoesNotMoveTheFields) {
    // A '*' in first place does not end the prefix, a later one does, and three more bytes follow
    // it. The rest of the header thus begins at offset 5, 7 and 9 in these cases.
    for (std::string prefix : {std::string("?*abc"), std::string("*ab*xyz"), std::string("MDEMx*\r\n\x1a")}) {
        microdem::Header h = decoding_header();
        h.prefix = prefix;
        Loaded l(microdem::file_bytes(h, kSixValues));
        EXPECT_EQ(l.converter.basex_ut, 123456) << prefix;
        EXPECT_EQ(l.converter.raw_array[2][1], 32767) << prefix;
        EXPECT_EQ(l.echo().find("Not a Microdem"), std::string::npos) << prefix;
    }
}

TEST(Reader, WrongSignatureIsReportedAndReadingGoesOn) {
    microdem::Header h = decoding_header();
    h.signature = 10;
    Loaded l(microdem::file_bytes(h, kSixValues));
    // rfind with position 0 can match only at the start, so this tests that the transcript begins
    // with the message and goes straight on to the echoed header.
    EXPECT_EQ(l.echo().rfind("Not a Microdem DEM file or serious error. \nnumber_columns is:  3\n", 0), 0u);
    EXPECT_EQ(l.converter.raw_array[2][1], 32767);
    EXPECT_EQ(l.errors(),
              "brunavel: warning: the input file 'in.dem' lacks the MicroDem signature byte (13) after its text "
              "prefix; it is most likely not a MicroDem file\n" +
                  kInFeet);
    EXPECT_EQ(l.converter.exit_status, 1);
    EXPECT_EQ(l.converter.run, brunavel::Run::going_on);
}

// Elevations not in metres are written as stored and labelled metres: the
// divider applies to the header's range alone, and a warning says so.
TEST(Reader, ElevationDividerAndWarningByUnitCode) {
    const std::string not_known =
        ", which brunavel does not know, but the output labels them as metres; the output's elevations are in those "
        "units\n";
    struct Case {
        std::uint8_t units;
        std::int16_t divider;
        std::string warning;
    } cases[] = {
        {0, 1, ""},
        {1, 3, kInFeet},
        {5, 10,
         "brunavel: the input's elevations are in decimetres (unit code 5), but the output labels them as metres; the "
         "output's elevations are decimetres\n"},
        {2, 1, "brunavel: the input's elevations are in units of code 2" + not_known},
        {255, 1, "brunavel: the input's elevations are in units of code 255" + not_known},
    };
    for (const Case& c : cases) {
        // Cast to int so that the trace shows a number; a std::uint8_t would be printed as a
        // character.
        SCOPED_TRACE(int(c.units));
        microdem::Header h = decoding_header();
        h.elevation_units = c.units;
        Loaded l(microdem::file_bytes(h, kSixValues));
        EXPECT_EQ(l.converter.elevation_divider, c.divider);
        EXPECT_EQ(l.errors(), c.warning);
        // Only unit code 0 gives no warning, and so it alone leaves the status at 0.
        EXPECT_EQ(l.converter.exit_status, c.warning.empty() ? 0 : 1);
        EXPECT_EQ(l.converter.run, brunavel::Run::going_on);
    }
}

// A grid without columns or rows has nothing to convert: its output would
// be a DEM that no reader opens. It is refused, and nothing of it is read.
TEST(Reader, CountsOfZeroOrLessAreRefusedAndReadNoElevations) {
    struct Case {
        int columns, rows;
        const char* gives;
    } cases[] = {{0, 5, "0 columns"}, {4, 0, "0 rows"}, {-3, 2, "-3 columns"}, {2, -32768, "-32768 rows"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gives);
        microdem::Header h = decoding_header();
        h.columns = static_cast<std::int16_t>(c.columns);
        h.rows = static_cast<std::int16_t>(c.rows);
        Bytes bytes = microdem::header_bytes(h);
        // This byte stands where the first elevation would be, so finding it unread below proves
        // that no elevation was taken.
        bytes.push_back(0x5A);
        Loaded l(bytes);
        EXPECT_EQ(l.converter.number_columns, c.columns);
        EXPECT_EQ(l.converter.infile1.get(), 0x5A);
        EXPECT_EQ(l.errors(), std::string("brunavel: 'in.dem' cannot be converted: its header gives ") + c.gives +
                                  "; nothing was converted\n");
        EXPECT_EQ(l.converter.run, brunavel::Run::stopped);
        EXPECT_EQ(l.converter.exit_status, 1);
    }
}

TEST(Reader, ElevationsTheFileDoesNotHoldInFullAreVoids) {
    Bytes bytes = microdem::file_bytes(decoding_header(), kSixValues);
    // The six values take 12 bytes, of which 7 remain: three whole values and one byte of the
    // fourth. A half-present value counts as missing, which makes three.
    bytes.resize(bytes.size() - 5);  // 2.5 values missing
    Loaded l(bytes, "short.dem");
    const brunavel& c = l.converter;
    EXPECT_EQ(c.raw_array[1][0], 21);
    EXPECT_EQ(c.raw_array[1][1], brunavel::kVoidElevation);  // one byte of it is in the file
    EXPECT_EQ(c.raw_array[2][0], brunavel::kVoidElevation);
    EXPECT_EQ(c.raw_array[2][1], brunavel::kVoidElevation);
    EXPECT_EQ(l.errors(), kInFeet +
                              "brunavel: warning: the input file 'short.dem' ends 5 bytes early; "
                              "3 elevations are missing and written as voids\n");
    EXPECT_EQ(c.exit_status, 1);
    EXPECT_EQ(c.run, brunavel::Run::going_on);
    EXPECT_EQ(l.echo().find("Not a Microdem"), std::string::npos);
}

// A header the file does not hold whole, or no text prefix at all: nothing
// to convert, and no grid. Only a '*' after the first byte makes the file
// one that is cut inside its header, even with all three bytes after the
// '*' missing.
TEST(Reader, FileEndingInTheHeaderStopsTheRun) {
    // One byte short of complete, the nearest miss. The expected total follows the prefix: 145
    // bytes here, but 138 for the 'x*' cases, whose prefix is seven bytes shorter.
    Bytes header_but_one = microdem::header_bytes(decoding_header());
    header_but_one.pop_back();
    struct Case {
        Bytes bytes;
        const char* error;
    } cases[] = {
        {{'*'}, "brunavel: 'in.dem' is not a MicroDem DEM file: it holds only text; nothing was converted\n"},
        {{0},
         "brunavel: 'in.dem' is not a MicroDem DEM file: no '*' ends a text prefix in its 1 byte; nothing "
         "was converted\n"},
        {{'x', '*'},
         "brunavel: the input file 'in.dem' ends inside its header: it holds 2 of the 138 bytes of "
         "its text prefix and header body; nothing was converted\n"},
        {{'x', '*', 1},
         "brunavel: the input file 'in.dem' ends inside its header: it holds 3 of the 138 bytes of "
         "its text prefix and header body; nothing was converted\n"},
        {header_but_one,
         "brunavel: the input file 'in.dem' ends inside its header: it holds 144 of the 145 bytes of its text "
         "prefix and header body; nothing was converted\n"},
    };
    for (const Case& c : cases) {
        Loaded l(c.bytes);
        EXPECT_EQ(l.errors(), c.error);
        EXPECT_EQ(l.converter.run, brunavel::Run::stopped);
        EXPECT_EQ(l.converter.exit_status, 1);
        // No grid is allocated when the header is incomplete, so code after a stopped run must not
        // index raw_array.
        EXPECT_EQ(l.converter.raw_array, nullptr);
    }
}

}  // namespace
