#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Writes MicroDem native DEM files: a text prefix, the 133-byte header body
// and the grid of signed 16-bit little-endian elevations, column by column.
namespace microdem {

constexpr std::size_t kHeaderBodySize = 133;

struct Header {
    // One byte of any value, text up to the first '*' after it, three more bytes.
    std::string prefix = std::string("MicroDem*") + '\0' + '\0' + '\0';
    std::uint8_t signature = 13;
    std::int16_t columns = 0;
    std::int16_t rows = 0;
    std::int16_t max_elevation = 0;
    std::int16_t min_elevation = 0;
    std::uint8_t x_spacing = 30;
    std::uint8_t y_spacing = 30;
    std::uint32_t basex = 0;  // 24 bits
    std::uint32_t basey = 0;  // 24 bits
    std::uint8_t elevation_units = 0;
    std::uint8_t utm_zone = 0;
    std::uint8_t dem_used = 0;
    std::uint8_t spacing_units = 0;
    std::array<char, 5> datum = {'W', 'G', 'S', '8', '4'};
};

// The prefix and the header body.
std::vector<std::uint8_t> header_bytes(const Header& header);

void append_int16(std::vector<std::uint8_t>& bytes, std::int16_t value);

// MicroDem marks a void by a value above 30000 or by -9999.
constexpr std::int16_t kVoidAbove = 30000;
constexpr std::int16_t kVoidMark = -9999;
constexpr bool is_void(std::int16_t value) { return value > kVoidAbove || value == kVoidMark; }

// The lowest and highest elevation seen, voids left out.
struct ElevationRange {
    std::int16_t min = 0;
    std::int16_t max = 0;
    bool empty = true;  // no elevation seen yet
    void add(std::int16_t value);
};

// A whole file: elevations column after column, columns × rows of them.
std::vector<std::uint8_t> file_bytes(const Header& header, const std::vector<std::int16_t>& elevations);

// What a Terrain adds to its plain surface.
struct TerrainOptions {
    int elevation_offset = 0;       // added to every elevation (not to voids)
    std::vector<int> void_columns;  // columns made of voids only
};

// A smooth synthetic terrain with a few voids (values above 30000 and
// -9999) at the start, in the middle and at the end of some columns:
// 1,200 m, hills of up to 400 m either way, a ramp of 0.2 m a row north
// and 0.5 m a column east (starting again every 1,000 columns), and 0 to
// 6 m of texture. Before the offset, elevations lie between 800 and 8,700.
class Terrain {
public:
    explicit Terrain(int rows, TerrainOptions options = {});
    std::int16_t at(int column, int row) const;
    void append_column(std::vector<std::uint8_t>& bytes, int column) const;
    // The same, and each elevation (not the voids) added to range.
    void append_column(std::vector<std::uint8_t>& bytes, int column, ElevationRange& range) const;

private:
    std::int16_t value(int column, double east_west, int row) const;

    int rows_;
    TerrainOptions options_;
    std::vector<double> north_south_;  // per row
    std::vector<double> slope_;        // per row
};

}  // namespace microdem
