#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "microdem_writer.h"
#include "support/run.h"

namespace testing_support {

// A MicroDem file of the generator's terrain (voids included) under the
// header given, every column of it.
inline std::vector<std::uint8_t> terrain_file(const microdem::Header& header) {
    std::vector<std::uint8_t> bytes = microdem::header_bytes(header);
    microdem::Terrain terrain(header.rows);
    for (int i = 0; i < header.columns; ++i) terrain.append_column(bytes, i);
    return bytes;
}

// The same, of columns x rows under the default header, written as name into dir.
inline void write_terrain_file(const TempDir& dir, const std::string& name, std::int16_t columns, std::int16_t rows) {
    microdem::Header h;
    h.columns = columns;
    h.rows = rows;
    dir.write(name, terrain_file(h));
}

}  // namespace testing_support
