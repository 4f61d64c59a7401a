#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "microdem_writer.h"
#include "support/usgs_model.h"

namespace fixtures {

// Three columns of two elevations, origin (120, 240), 10 m apart in x and
// 30 m in y, metres (unit code 0), zone 18, NAD 27. Column 1 ends with a void,
// column 2 starts with one, column 3 holds the extremes. 12 + 133 + 12 =
// 157 bytes. The file is checked in as three-by-two.dem, and its expected
// output, spelled out by hand, as three-by-two.usgs.
inline microdem::Header three_by_two_header() {
    microdem::Header h;
    h.columns = 3;
    h.rows = 2;
    h.max_elevation = 400;
    h.min_elevation = -7;
    h.x_spacing = 10;
    h.y_spacing = 30;
    h.basex = 120;
    h.basey = 240;
    h.elevation_units = 0;
    h.utm_zone = 18;
    h.datum = {'x', 'x', 'x', 'x', 'C'};
    return h;
}

inline const std::vector<std::int16_t> kThreeByTwoElevations = {120, 32767, -9999, 95, 9000, -32768};

inline std::vector<std::uint8_t> three_by_two() {
    return microdem::file_bytes(three_by_two_header(), kThreeByTwoElevations);
}

// A file checked in under tests/fixtures.
std::string checked_in(const std::string& name);

// The output that three_by_two() must give, spelled out by hand.
inline std::string three_by_two_usgs() { return checked_in("three-by-two.usgs"); }

// 400 profiles of two elevations under the three-by-two header: 400 KB of
// output, far more than a pipe holds.
inline std::vector<std::uint8_t> wide_grid() {
    microdem::Header h = three_by_two_header();
    h.columns = 400;
    h.rows = 2;
    return microdem::file_bytes(h, std::vector<std::int16_t>(800, 5));
}

// The Type A record of the three-by-two header with its counts (and
// spacings) replaced: for the generated outputs of bad inputs and the
// largest grid.
inline usgs_model::TypeA three_by_two_type_a(int columns, int rows, int dx = 10, int dy = 30) {
    usgs_model::TypeA a;
    a.zone = 18;
    double east = 120 + dx * (columns > 0 ? columns - 1 : 0);
    double north = 240 + dy * (rows > 0 ? rows - 1 : 0);
    a.corners[0] = a.corners[2] = 120;
    a.corners[1] = a.corners[7] = 240;
    a.corners[3] = a.corners[5] = north;
    a.corners[4] = a.corners[6] = east;
    a.min = -7;
    a.max = 400;
    a.dx = dx;
    a.dy = dy;
    a.profiles = columns;
    a.horizontal_datum = '1';
    return a;
}

}  // namespace fixtures
