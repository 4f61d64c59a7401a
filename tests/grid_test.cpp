#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "brunavel.h"

namespace {

struct GridShape {
    std::int16_t columns;
    std::int16_t rows;
};

// Small grids, counts of zero or less, and grids large enough for the
// block to be taken in huge pages.
const GridShape kShapes[] = {{3, 2}, {1, 1}, {0, 5}, {-4, 5}, {4, 0}, {4, -3}, {1000, 2000}, {3, 32767}};

// Every element of every column is its own: columns follow one another
// without overlap, and each keeps all it was given until it is released.
TEST(Grid, EveryShapeHoldsEachElementApartAndIsReleased) {
    for (const GridShape& shape : kShapes) {
        SCOPED_TRACE(std::to_string(shape.columns) + " x " + std::to_string(shape.rows));
        brunavel c{brunavel::Detached{}};
        c.number_columns = shape.columns;
        c.setup_array(shape.columns, shape.rows);
        ASSERT_NE(c.raw_array, nullptr);
        EXPECT_EQ(c.console.errors(), "");
        int columns = std::max<int>(shape.columns, 0);
        int rows = std::max<int>(shape.rows, 0);
        for (int i = 0; i < columns; ++i) {
            ASSERT_NE(c.raw_array[i], nullptr);
            for (int j = 0; j < rows; ++j) c.raw_array[i][j] = static_cast<std::int16_t>(i * 7 + j);
        }
        bool all_kept = true;
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j)
                all_kept = all_kept && c.raw_array[i][j] == static_cast<std::int16_t>(i * 7 + j);
        }
        EXPECT_TRUE(all_kept);
        // Released by the converter's destructor, with number_columns.
    }
}

TEST(Grid, UnsignedTablesAreMadeAndReleasedAlike) {
    brunavel c{brunavel::Detached{}};
    constexpr std::int16_t kEntries = 5;
    constexpr std::int16_t kEach = 3;
    auto** table = new std::uint16_t*[kEntries]();
    c.allocate2(table, kEntries, kEach);
    for (int i = 0; i < kEntries; ++i) {
        ASSERT_NE(table[i], nullptr);
        for (int j = 0; j < kEach; ++j) table[i][j] = static_cast<std::uint16_t>(65535 - i * kEach - j);
    }
    for (int i = 0; i < kEntries; ++i) {
        for (int j = 0; j < kEach; ++j) EXPECT_EQ(table[i][j], 65535 - i * kEach - j);
    }
    c.de_allocate2(table, kEntries);
}

}  // namespace
