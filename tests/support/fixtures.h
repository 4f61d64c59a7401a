#pragma once

#include <cstdint>
#include <vector>

#include "microdem_writer.h"
#include "support/usgs_model.h"

namespace fixtures {

// Three columns of two elevations, origin (120, 240), 30 m spacing, feet
// (divider 3), zone 18, NAD 27. Column 1 ends with a void, column 2 starts
// with one, column 3 holds the extremes. 12 + 133 + 12 = 157 bytes.
inline microdem::Header three_by_two_header() {
    microdem::Header h;
    h.columns = 3;
    h.rows = 2;
    h.max_elevation = 400;
    h.min_elevation = -7;
    h.basex = 120;
    h.basey = 240;
    h.elevation_units = 1;
    h.utm_zone = 18;
    h.datum = {'x', 'x', 'x', 'x', 'C'};
    return h;
}

inline const std::vector<std::int16_t> kThreeByTwoElevations = {120, 32767, -9999, 95, 9000, -32768};

inline std::vector<std::uint8_t> three_by_two() {
    return microdem::file_bytes(three_by_two_header(), kThreeByTwoElevations);
}

// The Type A record of the three-by-two header, with its counts (and
// spacing) replaced.
inline usgs_model::TypeA three_by_two_type_a(int columns, int rows, int spacing = 30) {
    usgs_model::TypeA a;
    a.zone = 18;
    a.corners[0] = a.corners[2] = 120;
    a.corners[1] = a.corners[7] = 240;
    a.corners[3] = a.corners[5] = 240 + spacing * rows;
    a.corners[4] = a.corners[6] = 120 + spacing * columns;
    a.min = -7 / 3;
    a.max = 400 / 3;
    a.dx = a.dy = spacing;
    a.profiles = columns;
    a.horizontal_datum = '1';
    return a;
}

}  // namespace fixtures
