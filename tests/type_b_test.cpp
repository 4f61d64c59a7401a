#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brunavel.h"
#include "support/usgs_compare.h"

namespace {

using testing_support::blanks;
using testing_support::kRecordBytes;

constexpr std::size_t kHeaderColumns = 144;

// One profile written from the given column, at x 100 and y 200, with
// rows 30 m apart.
struct Profile {
    explicit Profile(std::vector<std::int16_t> values, std::int16_t column_index = 1) : grid(std::move(values)) {
        brunavel c{brunavel::Detached{}};
        auto count = static_cast<std::int16_t>(grid.size());
        c.number_columns = column_index;  // the count the grid is released with
        c.setup_array(column_index, count);
        std::copy(grid.begin(), grid.end(), c.raw_array[column_index - 1]);
        // The members basex_ut and basey_ut stay 0: the position comes
        // from the arguments alone.
        c.x_spacing = 10;
        c.y_spacing = 30;
        c.outfile1.open_memory();
        c.WriteTypeBRecord(column_index, count, 100.0f, 200.0f);
        c.outfile1.close();
        bytes = c.outfile1.contents();
        grid.assign(c.raw_array[column_index - 1], c.raw_array[column_index - 1] + count);
    }

    // The header fields, columns 1-144 of the first block.
    std::string header() const { return bytes.substr(0, kHeaderColumns); }
    std::string field(std::size_t from, std::size_t to) const { return bytes.substr(from - 1, to - from + 1); }

    // The six-column places of every block, in order, and a check of the
    // block frame: 1020 columns, two blanks, CR LF.
    std::vector<std::string> places() const {
        std::vector<std::string> out;
        for (std::size_t block = 0; block * kRecordBytes < bytes.size(); ++block) {
            std::string b = bytes.substr(block * kRecordBytes, kRecordBytes);
            EXPECT_EQ(b.size(), kRecordBytes);
            EXPECT_EQ(b.substr(1020), "  \r\n") << "block " << block;
            for (std::size_t at = block == 0 ? kHeaderColumns : 0; at < 1020; at += 6) out.push_back(b.substr(at, 6));
        }
        return out;
    }

    std::vector<std::int16_t> grid;  // the column after the write
    std::string bytes;
};

std::string field6(int v) {
    std::string s = std::to_string(v);
    return blanks(6 - s.size()) + s;
}

TEST(TypeB, WorkedExampleWithAVoidInTheMiddle) {
    Profile p({120, 32767, 95});
    std::string expected = "     1     1     3     1"
                           "   1.000000000000000e+02"
                           "   2.000000000000000e+02"
                           "   0.000000000000000e+00"
                           "   9.500000000000000e+01"
                           "   1.200000000000000e+02"
                           "   120-32767    95" +
                           blanks(143 * 6) + "  \r\n";
    EXPECT_TRUE(testing_support::SameBytes(expected, p.bytes));
    EXPECT_EQ(p.grid, (std::vector<std::int16_t>{120, -9999, 95}));
}

TEST(TypeB, BlocksOf146ThenOf170Values) {
    for (auto [count, blocks] : {std::pair{0, 1}, {1, 1}, {146, 1}, {147, 2}, {316, 2}, {317, 3}, {32767, 193}}) {
        ASSERT_EQ(testing_support::profile_blocks(static_cast<std::size_t>(count)), static_cast<std::size_t>(blocks));
        std::vector<std::int16_t> values(static_cast<std::size_t>(count));
        for (int j = 0; j < count; ++j) values[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(j % 9000 - 100);
        Profile p(values);
        ASSERT_EQ(p.bytes.size(), static_cast<std::size_t>(blocks) * kRecordBytes) << count;
        EXPECT_EQ(p.field(13, 18), field6(count));
        std::vector<std::string> places = p.places();
        for (std::size_t j = 0; j < places.size(); ++j) {
            std::string expected = j < values.size() ? field6(values[j]) : blanks(6);
            ASSERT_EQ(places[j], expected) << count << " values, place " << j;
        }
    }
}

TEST(TypeB, VoidsAtTheStartMoveTheProfileNorth) {
    Profile p({32767, -9999, 30001, 5, 6});
    EXPECT_EQ(p.field(13, 18), "     2");
    EXPECT_EQ(p.field(25, 48), "   1.000000000000000e+02");
    EXPECT_EQ(p.field(49, 72), "   2.900000000000000e+02");  // 200 + 3 x 30
    EXPECT_EQ(p.places()[0], "     5");
    EXPECT_EQ(p.places()[1], "     6");
    EXPECT_EQ(p.places()[2], blanks(6));
}

TEST(TypeB, VoidsAtTheEndAreLeftOut) {
    Profile p({5, 6, -9999, 31000});
    EXPECT_EQ(p.field(13, 18), "     2");
    EXPECT_EQ(p.field(49, 72), "   2.000000000000000e+02");
    EXPECT_EQ(p.places()[2], blanks(6));
}

TEST(TypeB, VoidsInTheMiddleKeepTheirPlaces) {
    Profile p({5, 30001, -9999, 6, 30000});
    EXPECT_EQ(p.field(13, 18), "     5");
    std::vector<std::string> places = p.places();
    EXPECT_EQ(std::vector<std::string>(places.begin(), places.begin() + 6),
              (std::vector<std::string>{"     5", "-32767", "-32767", "     6", " 30000", blanks(6)}));
    EXPECT_EQ(p.field(97, 120), "   5.000000000000000e+00");   // voids are not the minimum
    EXPECT_EQ(p.field(121, 144), "   6.000000000000000e+00");  // 30000 is written, but is no maximum
}

TEST(TypeB, ColumnOfVoidsOnly) {
    Profile p({32767, -9999, 30001});
    EXPECT_EQ(p.header(), "     1     1     0     1"
                          "   1.000000000000000e+02"
                          "   2.000000000000000e+02"
                          "   0.000000000000000e+00"
                          "   3.276700000000000e+04"
                          "   0.000000000000000e+00");
    EXPECT_EQ(p.bytes.size(), kRecordBytes);
    EXPECT_EQ(p.grid, (std::vector<std::int16_t>(3, -9999)));
}

TEST(TypeB, MinimumAndMaximumRules) {
    struct Case {
        std::vector<std::int16_t> values;
        const char* min;
        const char* max;
    } cases[] = {
        {{9000, 12000, 30000}, "   9.000000000000000e+03", "   0.000000000000000e+00"},  // 9000 and up: no maximum
        {{-5, -32768, -1}, "  -3.276800000000000e+04", "   0.000000000000000e+00"},   // never below 0
        {{8999, 0, 17}, "   0.000000000000000e+00", "   8.999000000000000e+03"},
    };
    for (const Case& c : cases) {
        Profile p(c.values);
        EXPECT_EQ(p.field(97, 120), c.min);
        EXPECT_EQ(p.field(121, 144), c.max);
    }
    EXPECT_EQ(Profile({-32768}).places()[0], "-32768");
}

TEST(TypeB, ColumnIndexSelectsTheColumnAndIsWritten) {
    Profile p({42}, 3);
    EXPECT_EQ(p.field(7, 12), "     3");
    EXPECT_EQ(p.places()[0], "    42");
}

}  // namespace
