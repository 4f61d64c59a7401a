// A converted grid read back the way USGS DEM readers read the file, and
// compared with the grid that went in, position by position. The reader
// here follows the common reading rules of the format:
//
// - Type A: the y resolution at columns 829-840, the corners from column
//   547, the number of profiles at columns 859-864.
// - Type B: fields are blank-separated numbers, not fixed columns: row,
//   column, m, n, x, y, local datum, minimum, maximum, then m elevations.
//   A profile's values go one after the other, northward, from the row
//   that its y gives; -32767 is nodata.
// - The raster's top is the highest corner y rounded up to a multiple of
//   dy, its bottom the lowest rounded down.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "microdem_writer.h"
#include "support/conversion.h"
#include "support/large_grid.h"
#include "support/usgs_layout.h"

namespace {

constexpr int kNodata = -32767;
using testing_support::kRecordBytes;

struct Raster {
    int width = 0, height = 0;
    std::vector<int> cells;  // row from the north, then column
    int& at(int row, int column) { return cells[static_cast<std::size_t>(row * width + column)]; }
};

double number_at(const std::string& file, std::size_t column, std::size_t width) {
    return std::stod(file.substr(column - 1, width));
}

Raster read_back(const std::string& file) {
    Raster r;
    double dy = number_at(file, 829, 12);
    double max_y = 0;
    for (std::size_t corner = 0; corner < 4; ++corner) max_y = std::max(max_y, number_at(file, 571 + 48 * corner, 24));
    double min_y = number_at(file, 571, 24);
    double top = std::ceil(max_y / dy) * dy;
    double bottom = std::floor(min_y / dy) * dy;
    r.width = static_cast<int>(number_at(file, 859, 6));
    r.height = static_cast<int>(std::lround((top - bottom) / dy)) + 1;
    r.cells.assign(static_cast<std::size_t>(r.width * r.height), kNodata);

    std::size_t at = kRecordBytes;  // the first profile follows the Type A record
    for (int profile = 0; profile < r.width; ++profile) {
        std::istringstream fields(file.substr(at));
        int row_id, column_id, m, n;
        double x, y, datum, min, max;
        fields >> row_id >> column_id >> m >> n >> x >> y >> datum >> min >> max;
        EXPECT_EQ(column_id, profile + 1);
        int row = static_cast<int>(std::lround((top - y) / dy));
        for (int k = 0; k < m; ++k) {
            int value;
            EXPECT_TRUE(fields >> value) << "profile " << column_id << ": m exceeds the values present";
            EXPECT_GE(row - k, 0);
            if (row - k >= 0) r.at(row - k, profile) = value;
        }
        at += kRecordBytes * testing_support::profile_blocks(static_cast<std::size_t>(m));
    }
    return r;
}

TEST(ReadBack, EveryElevationLandsInItsPlace) {
    const int columns = 300, rows = 400;
    microdem::Header h;
    h.columns = columns;
    h.rows = rows;
    h.basex = 600000;
    h.basey = 4500000;  // a multiple of the spacing
    h.utm_zone = 17;
    std::vector<std::uint8_t> bytes = testing_support::terrain_file(h);
    microdem::Terrain terrain(rows);  // the elevations the file holds

    testing_support::Conversion c = testing_support::convert(bytes);
    ASSERT_TRUE(c.written);

    Raster r = read_back(c.output);
    ASSERT_EQ(r.width, columns);
    ASSERT_EQ(r.height, rows);
    int voids = 0, misplaced = 0;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            std::int16_t v = terrain.at(i, j);
            bool is_void = v > 30000 || v == -9999;
            voids += is_void;
            // Elevation j of a column lies j spacings north of the origin.
            misplaced += r.at(rows - 1 - j, i) != (is_void ? kNodata : v);
        }
    }
    EXPECT_GT(voids, 20);  // at the start, in the middle and at the end of columns
    EXPECT_EQ(misplaced, 0);
}

}  // namespace
