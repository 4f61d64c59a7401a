/*
 * Checks the Type A record, the fixed-column header block of a USGS DEM, and the console text
 * printed along with it. A test changes some inputs of a TypeA, calls write(), then compares
 * slices of record and echo with literal text. write() has to come first, since both strings are
 * empty until then. Each call builds its own converter writing to memory, so no state passes from
 * one test to the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "brunavel.h"
#include "support/fixtures.h"
#include "support/usgs_layout.h"

namespace {

using testing_support::kRecordBytes;

// The Type A writers on the three-by-two fixture's header, unless a test
// changes a value. The spacings differ, so that x and y cannot be mixed up
// unseen.
struct TypeA {
    // Counts of grid nodes, not of gaps: 3 columns 10 apart end at x 120 + 2 x 10 = 140, and 2
    // rows 30 apart at y 240 + 30 = 270.
    std::int16_t nrows = 2, ncols = 3;
    float x = 120, y = 240;
    std::int16_t x_spacing = 10, y_spacing = 30;
    std::int16_t min = -7, max = 400, divider = 1, zone = 18;
    const char* datum = "xxxxC";

    // The record as written, and the console echo.
    std::string record, echo;

    TypeA& write() {
        brunavel c{brunavel::Detached{}};
        c.outfile1.open_memory();
        c.utm_zone = zone;
        c.x_spacing = x_spacing;
        c.y_spacing = y_spacing;
        c.elevation_divider = divider;
        // The body follows the header in the same record, so the order of these two calls fixes
        // the columns that the tests look at.
        c.WriteTypeAHeader(c.outfile1);
        c.WriteTypeABody(nrows, ncols, x, y, min, max, datum);
        c.outfile1.close();
        c.console.flush();
        record = c.outfile1.contents();
        echo = c.console.transcript();
        return *this;
    }
    // Columns from, to (1-based, inclusive).
    std::string columns(std::size_t from, std::size_t to) const { return record.substr(from - 1, to - from + 1); }
};

TEST(TypeA, WholeRecordOfTheFixtureIsTheCheckedInOne) {
    TypeA a;
    a.write();
    EXPECT_TRUE(testing_support::SameBytes(fixtures::checked_in("three-by-two.usgs").substr(0, kRecordBytes),
                                           a.record));
    EXPECT_EQ(a.echo,
              "\n"
              "swx is:  120\nswy is:  240\n\n"
              "nwx is:  120\nnwy is:  270\n\n"
              "nex is:  140\nney is:  270\n\n"
              "sex is:  140\nsey is:  240\n\n"
              "min_elevation is:  -7\nmax_elevation is:  400\n\n");
}

// Corners on the outer grid nodes: (count - 1) spacings from the origin.
TEST(TypeA, CornersAndResolutionsFollowEachSpacing) {
    // Counts below 1 leave the corners at the origin, as a count of 1 does: 0 rows must not give y
    // 240 - 10 = 230. In the first case east is 120 + 2 x 30 = 180 and north 240 + 3 x 10 = 270.
    struct Case {
        std::int16_t nrows, ncols, x_spacing, y_spacing;
        const char* east;   // north-east and south-east x
        const char* north;  // north-west and north-east y
        // Two twelve-column numbers with no blank between them, x before y.
        const char* resolutions;
    } cases[] = {
        {4, 3, 30, 10, "   1.800000000000000e+02", "   2.700000000000000e+02", "3.000000e+011.000000e+01"},
        {4, 3, 10, 30, "   1.400000000000000e+02", "   3.300000000000000e+02", "1.000000e+013.000000e+01"},
        {1, 1, 30, 10, "   1.200000000000000e+02", "   2.400000000000000e+02", "3.000000e+011.000000e+01"},
        {0, -2, 30, 10, "   1.200000000000000e+02", "   2.400000000000000e+02", "3.000000e+011.000000e+01"},
    };
    for (const Case& c : cases) {
        TypeA a;
        a.nrows = c.nrows;
        a.ncols = c.ncols;
        a.x_spacing = c.x_spacing;
        a.y_spacing = c.y_spacing;
        a.write();
        SCOPED_TRACE(std::to_string(c.ncols) + " x " + std::to_string(c.nrows));
        EXPECT_EQ(a.columns(547, 570), "   1.200000000000000e+02");  // south-west
        EXPECT_EQ(a.columns(571, 594), "   2.400000000000000e+02");
        EXPECT_EQ(a.columns(595, 618), "   1.200000000000000e+02");  // north-west
        EXPECT_EQ(a.columns(619, 642), c.north);
        EXPECT_EQ(a.columns(643, 666), c.east);  // north-east
        EXPECT_EQ(a.columns(667, 690), c.north);
        EXPECT_EQ(a.columns(691, 714), c.east);  // south-east
        EXPECT_EQ(a.columns(715, 738), "   2.400000000000000e+02");
        EXPECT_EQ(a.columns(817, 840), c.resolutions);
    }
}

TEST(TypeA, UtmZoneField) {
    for (auto [zone, field] : {std::pair{9, "     9"}, {18, "    18"}, {255, "   255"}, {0, "     0"}}) {
        TypeA a;
        a.zone = static_cast<std::int16_t>(zone);
        a.write();
        EXPECT_EQ(a.columns(163, 168), field);
        // A longer zone takes up padding and never widens the record.
        EXPECT_EQ(a.record.size(), kRecordBytes);
    }
}

// -7 / 3 gives -2, where rounding down would give -3; record and echo both show the divided
// values.
TEST(TypeA, ElevationsAreDividedTowardZero) {
    TypeA a;
    a.min = -7;
    a.max = 3000;
    a.divider = 3;
    a.write();
    EXPECT_EQ(a.columns(739, 762), "  -2.000000000000000e+00");
    EXPECT_EQ(a.columns(763, 786), "   1.000000000000000e+03");
    EXPECT_NE(a.echo.find("min_elevation is:  -2\nmax_elevation is:  1000\n\n"), std::string::npos);
}

// Only a capital C in fifth place gives '1' in column 892; column 890 stays '4' whatever the
// datum.
TEST(TypeA, HorizontalDatumFromTheFifthDatumByteOnly) {
    for (auto [datum, code] : {std::pair{"xxxxC", '1'}, {"xxxxc", '4'}, {"Cxxxx", '4'}, {"NAD83", '4'}}) {
        TypeA a;
        a.datum = datum;
        a.write();
        EXPECT_EQ(a.record[890 - 1], '4') << datum;
        EXPECT_EQ(a.record[892 - 1], code) << datum;
    }
}

TEST(TypeA, LargeCoordinatesOnTheConsole) {
    TypeA a;
    a.x = 4500000;
    a.y = 500000.5f;
    a.nrows = 0;
    a.write();
    // The console keeps six significant digits, so the half of 500000.5 shows only in the record.
    EXPECT_NE(a.echo.find("swx is:  4.5e+06\nswy is:  500000\n\n"), std::string::npos);
    EXPECT_EQ(a.columns(571, 594), "   5.000005000000000e+05");
}

TEST(TypeA, CornersAreRoundedOnceToSinglePrecision) {
    TypeA a;
    a.x = 16777215;  // 2^24 - 1: beyond it floats step by 2
    a.ncols = 2;
    a.x_spacing = 2;  // 16777217 lies half way: to even
    a.write();
    // The field has digits enough for 16777217, so the 16777216 here comes from the
    // single-precision sum and not from the formatting.
    EXPECT_EQ(a.columns(643, 666), "   1.677721600000000e+07");
}

}  // namespace
