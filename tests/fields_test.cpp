#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "output/fields.h"

namespace {

struct RealCase {
    double value;
    const char* wide;    // 24 columns, 15 digits after the point
    const char* narrow;  // 12 columns, 6 digits
};

// Padding is written out so that every blank is counted.
const RealCase kRealCases[] = {
    {0.0, "   0.000000000000000e+00", "0.000000e+00"},
    {-0.0, "   0.000000000000000e+00", "0.000000e+00"},
    {1.0, "   1.000000000000000e+00", "1.000000e+00"},
    {30.0, "   3.000000000000000e+01", "3.000000e+01"},
    {250.0, "   2.500000000000000e+02", "2.500000e+02"},
    {0.5, "   5.000000000000000e-01", "5.000000e-01"},
    {-12.5, "  -1.250000000000000e+01", "-1.250000e+01"},                     // 13 columns: not cut
    {static_cast<double>(0.1f), "   1.000000014901161e-01", "1.000000e-01"},  // the float's exact value
    {static_cast<double>(16777217.0f), "   1.677721600000000e+07", "1.677722e+07"},
    {-32768.0, "  -3.276800000000000e+04", "-3.276800e+04"},
    {10.0 - 0x1p-22, "   9.999999761581421e+00", "1.000000e+01"},  // rounding carries into the exponent
};

TEST(RealFields, WorkedExamples) {
    for (const RealCase& c : kRealCases) {
        EXPECT_EQ(usgs::wide_real_field(c.value), c.wide) << c.value;
        EXPECT_EQ(usgs::narrow_real_field(c.value), c.narrow) << c.value;
    }
}

// What iostream writes for a real in scientific notation: the reference.
std::string iostream_real(double value, int width, int precision) {
    std::ostringstream s;
    s << std::scientific << std::setprecision(precision) << std::setw(width) << value;
    return s.str();
}

// Whole numbers are formatted apart from other reals, and must come out as
// iostream writes them: every 16-bit value, the digits either side of
// each power of ten up to past what a mantissa holds, the edges of the
// 32-bit range and a few that are not whole.
TEST(RealFields, WholeNumbersAsIostreamWritesThem) {
    std::vector<double> values;
    for (int v = -32768; v <= 32767; ++v) values.push_back(v);
    for (double power = 1; power <= 1e17; power *= 10) {
        for (double near : {power - 1, power, power + 1}) {
            values.push_back(near);
            if (near != 0) values.push_back(-near);  // zero never carries a sign, unlike iostream's -0
        }
    }
    for (double v : {2147483647.0, 2147483648.0, -2147483647.0, -2147483648.0, -2147483649.0, 4294967296.0, 0.5, -0.5,
                     1e-7, 12345.5, static_cast<double>(3.4e38f)}) {
        values.push_back(v);
    }
    for (double v : values) {
        ASSERT_EQ(usgs::wide_real_field(v), iostream_real(v, 24, 15)) << v;
        ASSERT_EQ(usgs::narrow_real_field(v), iostream_real(v, 12, 6)) << v;
    }
}

struct IntegerCase {
    std::int32_t value;
    const char* field;
};

const IntegerCase kIntegerCases[] = {
    {0, "     0"},     {1, "     1"},      {250, "   250"},    {-7, "    -7"},
    {32767, " 32767"}, {-32768, "-32768"}, {-32767, "-32767"}, {1234567, "1234567"},  // longer: not cut
};

TEST(IntegerFields, WorkedExamples) {
    for (const IntegerCase& c : kIntegerCases) EXPECT_EQ(usgs::integer_field(c.value), c.field) << c.value;
}

// The elevation table must give what the general integer field gives, for
// every 16-bit value.
TEST(IntegerFields, ElevationTableMatchesIntegerFieldForEveryValue) {
    for (int v = -32768; v <= 32767; ++v) {
        char field[usgs::kIntegerWidth + usgs::kElevationSlack];
        usgs::format_elevation(field, static_cast<std::int16_t>(v));
        ASSERT_EQ(std::string(field, usgs::kIntegerWidth), usgs::integer_field(v)) << v;
    }
}

// Fields land at their first columns, counted within the record, with
// blanks between them.
TEST(Record, FieldsAtTheirColumns) {
    usgs::Record r(5, 56);
    r.integer(5, 1);
    r.text(16, "AB");
    r.integer(19, 4, 2);
    r.wide_real(21, 0.5);
    r.narrow_real(45, 30);
    EXPECT_EQ(r.bytes(), "     1     AB  4   5.000000000000000e-013.000000e+01");

    usgs::Record end(1021, 1024);
    end.record_end();
    EXPECT_EQ(end.bytes(), "  \r\n");
}

// As in a stream of fields: written whole, the later columns moved right.
TEST(Record, LongerValueMovesTheLaterColumns) {
    usgs::Record r(1, 26);
    r.narrow_real(1, -1.5);  // 13 columns
    r.integer(13, 7);
    r.text(25, "Z");
    EXPECT_EQ(r.bytes(), "-1.500000e+00     7      Z ");
}

}  // namespace
