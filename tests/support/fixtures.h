#pragma once

#include <cstdint>
#include <vector>

#include "microdem_writer.h"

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

}  // namespace fixtures
