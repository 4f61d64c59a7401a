#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brunavel.h"
#include "output/profile_loops.h"
#include "support/usgs_model.h"
#include "support/usgs_layout.h"

namespace profile_loops {
// Names the variant in test listings.
void PrintTo(Variant variant, std::ostream* out) { *out << (variant == Variant::portable ? "portable" : "x86-64-v3"); }
}  // namespace profile_loops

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
    std::string expected =
        "     1     1     3     1"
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

// Voids (above 30000, or -9999) at the start and end are left out, the
// first one written moved north by a spacing for each left out before it;
// those between keep their places as -32767; none is a minimum or maximum;
// the grid keeps them as -9999.
TEST(TypeB, Voids) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> values;
        const char* header;               // columns 13-18 (m) and 49-144 (y, datum, minimum, maximum)
        std::vector<std::string> places;  // the first places, up to the first blank one
    } cases[] = {
        {"at the start",
         {32767, -9999, 30001, 5, 6},
         "     2|   2.900000000000000e+02   0.000000000000000e+00   5.000000000000000e+00   6.000000000000000e+00",
         {"     5", "     6"}},  // y: 200 + 3 x 30
        {"at the end",
         {5, 6, -9999, 31000},
         "     2|   2.000000000000000e+02   0.000000000000000e+00   5.000000000000000e+00   6.000000000000000e+00",
         {"     5", "     6"}},
        {"in the middle",
         {5, 30001, -9999, 6, 30000},  // 30000 is written, but is no maximum
         "     5|   2.000000000000000e+02   0.000000000000000e+00   5.000000000000000e+00   6.000000000000000e+00",
         {"     5", "-32767", "-32767", "     6", " 30000"}},
        {"only",
         {32767, -9999, 30001},  // the profile stays at the origin
         "     0|   2.000000000000000e+02   0.000000000000000e+00   3.276700000000000e+04   0.000000000000000e+00",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Profile p(c.values);
        EXPECT_EQ(p.field(13, 18) + "|" + p.field(49, 144), c.header);
        std::vector<std::string> places = p.places();
        std::vector<std::string> expected = c.places;
        expected.push_back(blanks(6));
        EXPECT_EQ(std::vector<std::string>(places.begin(), places.begin() + static_cast<long>(expected.size())),
                  expected);
        EXPECT_EQ(p.bytes.size(), kRecordBytes);
        std::vector<std::int16_t> grid = c.values;
        for (std::int16_t& v : grid) v = v > 30000 ? -9999 : v;
        EXPECT_EQ(p.grid, grid);
    }
}

TEST(TypeB, MinimumAndMaximumRules) {
    struct Case {
        std::vector<std::int16_t> values;
        const char* min;
        const char* max;
    } cases[] = {
        {{9000, 12000, 30000}, "   9.000000000000000e+03", "   0.000000000000000e+00"},  // 9000 and up: no maximum
        {{-5, -32768, -1}, "  -3.276800000000000e+04", "   0.000000000000000e+00"},      // never below 0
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

// The loops are compiled for two processor levels; each variant is run here
// on its own, on columns of every length the vector loops treat apart
// (their tails, the block ends) and of every kind of value, and its bytes
// are compared with the model's. A variant this processor lacks skips.
class TypeBLoops : public testing::TestWithParam<profile_loops::Variant> {
protected:
    void SetUp() override {
        if (!profile_loops::supported(GetParam())) GTEST_SKIP() << "this processor does not run the variant";
        profile_loops::use(GetParam());
    }
    void TearDown() override { profile_loops::use(profile_loops::best()); }
};

// Values of every kind: voids of both forms, the bounds of the minimum
// and maximum rules, the extremes; now and then a run of voids.
std::vector<std::int16_t> mixed_column(std::size_t count, std::uint32_t seed) {
    const std::int16_t kinds[] = {-9999, 30001, 32767, 30000, 8999, 9000, -32768, 0, -1};
    std::vector<std::int16_t> values(count);
    std::uint32_t state = seed;
    for (std::int16_t& v : values) {
        state = state * 1664525u + 1013904223u;  // a fixed sequence for each seed
        std::uint32_t pick = state >> 16;
        v = pick % 4 == 0 ? kinds[pick / 4 % std::size(kinds)] : static_cast<std::int16_t>(pick % 20000 - 5000);
    }
    return values;
}

// The profile the model expects of a column, from the rules stated apart.
usgs_model::Profile expected_profile(const std::vector<std::int16_t>& column) {
    auto is_void = [](int v) { return v > 30000 || v == -9999; };
    std::size_t first = 0;
    while (first < column.size() && is_void(column[first])) ++first;
    std::size_t past_last = column.size();
    while (past_last > first && is_void(column[past_last - 1])) --past_last;
    usgs_model::Profile p{1, 100, first == past_last ? 200.0 : 200.0 + 30.0 * static_cast<double>(first), 32767, 0, {}};
    for (std::int16_t v : column) {
        if (is_void(v)) continue;
        p.min = std::min<double>(p.min, v);
        if (v < 9000) p.max = std::max<double>(p.max, v);
    }
    for (std::size_t j = first; j < past_last; ++j) p.values.push_back(is_void(column[j]) ? -32767 : column[j]);
    return p;
}

TEST_P(TypeBLoops, EveryLengthAndKindOfValueGivesTheModelsBytes) {
    const std::size_t lengths[] = {0,  1,  2,  3,  7,   8,   9,   15,  16,  17,   31,    32,
                                   33, 63, 64, 65, 145, 146, 147, 316, 317, 1000, 10000, 32767};
    std::uint32_t seed = 1;
    for (std::size_t count : lengths) {
        for (int variant = 0; variant < 3; ++variant, ++seed) {
            std::vector<std::int16_t> column = mixed_column(count, seed);
            if (variant == 1 && count > 2) column.front() = column.back() = -9999;  // voids at both ends
            if (variant == 2) std::fill(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(count / 2), 30001);
            SCOPED_TRACE("count " + std::to_string(count) + ", variant " + std::to_string(variant));
            Profile p(column);
            EXPECT_TRUE(testing_support::SameBytes(usgs_model::type_b(expected_profile(column)), p.bytes));
            for (std::int16_t& v : column) v = v > 30000 ? -9999 : v;
            EXPECT_EQ(p.grid, column);
        }
    }
}

// Every 16-bit value, each between two elevations, so that none is left
// out at an end: all but the voids written as they are, the voids as
// -32767.
TEST_P(TypeBLoops, EveryValueGivesTheModelsBytes) {
    constexpr std::size_t kInside = 32765;  // with an elevation either side, the most a profile holds
    std::vector<std::int16_t> column;
    for (int v = -32768; v <= 32767; ++v) {
        if (column.empty()) column.push_back(0);
        column.push_back(static_cast<std::int16_t>(v));
        if (column.size() == kInside + 1 || v == 32767) {
            column.push_back(0);
            SCOPED_TRACE("up to " + std::to_string(v));
            EXPECT_TRUE(testing_support::SameBytes(usgs_model::type_b(expected_profile(column)),
                                                   Profile(column).bytes));
            column.clear();
        }
    }
}

// Every length near the ends of the first four blocks, and the longest
// profiles: each way a block can end, in a first or a later block, at each
// place of the loops that take several values at a time.
TEST_P(TypeBLoops, EveryLengthAtTheBlockEdgesGivesTheModelsBytes) {
    constexpr std::size_t kNear = 9;  // more than the values the loops take at a time
    std::vector<std::size_t> lengths;
    for (std::size_t count = 0; count <= kNear; ++count) lengths.push_back(count);
    for (std::size_t block_end : {146, 316, 486, 656}) {
        for (std::size_t count = block_end - kNear; count <= block_end + kNear; ++count) lengths.push_back(count);
    }
    for (std::size_t count = 32760; count <= 32767; ++count) lengths.push_back(count);
    std::uint32_t seed = 100;
    for (std::size_t count : lengths) {
        std::vector<std::int16_t> column = mixed_column(count, seed++);
        SCOPED_TRACE("count " + std::to_string(count));
        ASSERT_TRUE(testing_support::SameBytes(usgs_model::type_b(expected_profile(column)), Profile(column).bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(, TypeBLoops,
                         testing::Values(profile_loops::Variant::portable, profile_loops::Variant::x86_64_v3),
                         [](const testing::TestParamInfo<profile_loops::Variant>& variant) {
                             return variant.param == profile_loops::Variant::portable ? "Portable" : "X86_64_v3";
                         });

}  // namespace
