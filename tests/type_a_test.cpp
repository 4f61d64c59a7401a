#include <gtest/gtest.h>

#include <string>

#include "driver/brunavel.h"
#include "support/usgs_compare.h"

namespace {

using testing_support::blanks;

struct TypeA {
    std::int16_t nrows = 4, ncols = 3;
    float x = 120, y = 240;
    std::int16_t spacing = 30;
    std::int16_t min = 100, max = 200, divider = 1, zone = 18;
    const char* datum = "NAD8C";

    // The record as written, and the console echo.
    std::string record, echo;

    TypeA& write() {
        brunavel c{brunavel::Detached{}};
        c.outfile1.open_memory();
        c.utm_zone = zone;
        c.x_spacing = c.y_spacing = spacing;
        c.elevation_divider = divider;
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

TEST(TypeA, WholeRecordOfTheFourCornerExample) {
    TypeA a;
    a.write();
    std::string zero = "   0.000000000000000e+00";
    std::string expected = "MicroDem to USGS DEM Conversion by brunavel" + blanks(37) +  // 1-80
                           blanks(64) + "     1     1    " + " 1" +                       // 81-162
                           "    18";                                                     // 163-168
    for (int i = 0; i < 15; ++i) expected += zero;                                        // 169-528
    expected += "     2     2    " " 4";                                                   // 529-546
    expected += "   1.200000000000000e+02   2.400000000000000e+02"                       // south-west
                "   1.200000000000000e+02   3.600000000000000e+02"                       // north-west
                "   2.100000000000000e+02   3.600000000000000e+02"                       // north-east
                "   2.100000000000000e+02   2.400000000000000e+02";                      // south-east
    expected += "   1.000000000000000e+02   2.000000000000000e+02";                      // 739-786
    expected += zero + "     0" + "3.000000e+01" "3.000000e+01" "1.000000e+00";         // 787-852
    expected += "     1     3" + blanks(16) + "         4 1    " + blanks(128) + "\r\n";  // 853-1024
    EXPECT_TRUE(testing_support::SameBytes(expected, a.record));
    EXPECT_EQ(a.echo,
              "\n"
              "swx is:  120\nswy is:  240\n\n"
              "nwx is:  120\nnwy is:  360\n\n"
              "nex is:  210\nney is:  360\n\n"
              "sex is:  210\nsey is:  240\n\n"
              "min_elevation is:  100\nmax_elevation is:  200\n\n");
}

TEST(TypeA, UtmZoneField) {
    for (auto [zone, field] : {std::pair{9, "     9"}, {18, "    18"}, {255, "   255"}, {0, "     0"}}) {
        TypeA a;
        a.zone = static_cast<std::int16_t>(zone);
        a.write();
        EXPECT_EQ(a.columns(163, 168), field);
        EXPECT_EQ(a.record.size(), 1026u);
    }
}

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

TEST(TypeA, HorizontalDatumFromTheFifthDatumByteOnly) {
    for (auto [datum, code] : {std::pair{"xxxxC", '1'}, {"xxxxc", '4'}, {"Cxxxx", '4'}, {"NAD83", '4'}}) {
        TypeA a;
        a.datum = datum;
        a.write();
        EXPECT_EQ(a.record[890 - 1], '4') << datum;
        EXPECT_EQ(a.record[892 - 1], code) << datum;
    }
}

TEST(TypeA, EmptyGridHasNoExtent) {
    TypeA a;
    a.nrows = 0;
    a.ncols = 0;
    a.write();
    EXPECT_EQ(a.columns(619, 642), a.columns(571, 594));  // north y is south y
    EXPECT_EQ(a.columns(643, 666), a.columns(547, 570));  // east x is west x
    EXPECT_EQ(a.columns(859, 864), "     0");
}

TEST(TypeA, LargeCoordinatesOnTheConsole) {
    TypeA a;
    a.x = 4500000;
    a.y = 500000.5f;
    a.nrows = 0;
    a.write();
    EXPECT_NE(a.echo.find("swx is:  4.5e+06\nswy is:  500000\n\n"), std::string::npos);
    EXPECT_EQ(a.columns(571, 594), "   5.000005000000000e+05");
}

TEST(TypeA, CornersAreRoundedOnceToSinglePrecision) {
    TypeA a;
    a.x = 16777215;  // 2^24 - 1: beyond it floats step by 2
    a.ncols = 1;
    a.spacing = 2;  // 16777217 lies half way: to even
    a.write();
    EXPECT_EQ(a.columns(643, 666), "   1.677721600000000e+07");
}

}  // namespace
