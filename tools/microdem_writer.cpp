/*
 * Builds elevation files in memory as byte vectors and generates a repeatable synthetic terrain to
 * fill them. header_bytes writes fields at fixed offsets into a zeroed body and puts the prefix in
 * front, and file_bytes appends the grid to that. Terrain computes each cell from its column and
 * row alone, so columns can be produced one at a time and in any order, but must be appended in
 * grid order. The header comes first yet holds the extremes, which an ElevationRange has only once
 * the columns have been generated.
 */
#include "microdem_writer.h"

#include <cmath>
#include <utility>

namespace microdem {

namespace {

// Overwrites two existing bytes, low byte first whatever the host's byte order: -9999 is 0xD8F1
// and is stored as F1 D8.
void put_at(std::vector<std::uint8_t>& body, std::size_t offset, std::int16_t value) {
    auto bits = static_cast<std::uint16_t>(value);
    body[offset] = static_cast<std::uint8_t>(bits & 0xFF);
    body[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// The top 8 bits of value are dropped, so 0x01000002 is stored as 2.
void put_24_at(std::vector<std::uint8_t>& body, std::size_t offset, std::uint32_t value) {
    body[offset] = static_cast<std::uint8_t>(value & 0xFF);
    body[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    body[offset + 2] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> header_bytes(const Header& header) {
    std::vector<std::uint8_t> body(kHeaderBodySize, 0);
    body[0] = header.signature;
    // Offsets count from the body, not the file: after the default 12-byte prefix, columns starts
    // at file byte 13.
    put_at(body, 1, header.columns);
    put_at(body, 3, header.rows);
    put_at(body, 8, header.max_elevation);
    put_at(body, 10, header.min_elevation);
    body[12] = header.x_spacing;
    body[13] = header.y_spacing;
    put_24_at(body, 34, header.basex);
    put_24_at(body, 38, header.basey);
    body[42] = header.elevation_units;
    body[51] = header.utm_zone;
    body[54] = header.dem_used;
    body[93] = header.spacing_units;
    for (std::size_t i = 0; i < header.datum.size(); ++i) body[94 + i] = static_cast<std::uint8_t>(header.datum[i]);

    std::vector<std::uint8_t> bytes(header.prefix.begin(), header.prefix.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

void append_int16(std::vector<std::uint8_t>& bytes, std::int16_t value) {
    auto bits = static_cast<std::uint16_t>(value);
    bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
}

void ElevationRange::add(std::int16_t value) {
    // The empty flag lets the first value set both ends; otherwise a range of only negative values
    // would keep max at 0.
    if (empty || value < min) min = value;
    if (empty || value > max) max = value;
    empty = false;
}

// The caller must make columns × rows match the number of elevations, as neither is derived from
// the other.
std::vector<std::uint8_t> file_bytes(const Header& header, const std::vector<std::int16_t>& elevations) {
    std::vector<std::uint8_t> bytes = header_bytes(header);
    for (std::int16_t value : elevations) append_int16(bytes, value);
    return bytes;
}

Terrain::Terrain(int rows, TerrainOptions options) : rows_(rows), options_(std::move(options)) {
    for (int row = 0; row < rows; ++row) {
        north_south_.push_back(std::cos(row / 53.0));
        slope_.push_back(0.8 * row);
    }
}

std::int16_t Terrain::at(int column, int row) const { return value(column, std::sin(column / 37.0), row); }

// The first matching void rule wins. row must lie in 0 to rows_ - 1, because it indexes the
// per-row tables unchecked.
std::int16_t Terrain::value(int column, double east_west, int row) const {
    // Voids: every 97th column starts with a run of them, every 89th ends
    // with one, and every 61st has a hole in its middle.
    if (column % 97 == 3 && row < 5) return 32767;
    if (column % 89 == 7 && row >= rows_ - 4) return kVoidMark;
    if (column % 61 == 11 && row >= rows_ / 2 && row < rows_ / 2 + 3) return row % 2 == 0 ? 30001 : kVoidMark;
    for (int c : options_.void_columns) {
        if (c == column) return row % 2 == 0 ? 32767 : kVoidMark;
    }
    double hills = 400.0 * east_west * north_south_[static_cast<std::size_t>(row)];
    // At row 100, column 1010 this gives 80 * 0.25 + 0.5 * 10 = 25.
    double ramp = slope_[static_cast<std::size_t>(row)] * 0.25 + 0.5 * (column % 1000);
    int texture =
        static_cast<int>((static_cast<unsigned>(column) * 2654435761u ^ static_cast<unsigned>(row) * 40503u) % 7u);
    // The offset must keep the sum within 16 bits and off the void values, or is_void takes real
    // ground for a void.
    return static_cast<std::int16_t>(1200 + static_cast<int>(hills + ramp) + texture + options_.elevation_offset);
}

void Terrain::append_column(std::vector<std::uint8_t>& bytes, int column) const {
    double east_west = std::sin(column / 37.0);
    for (int row = 0; row < rows_; ++row) append_int16(bytes, value(column, east_west, row));
}

void Terrain::append_column(std::vector<std::uint8_t>& bytes, int column, ElevationRange& range) const {
    double east_west = std::sin(column / 37.0);
    for (int row = 0; row < rows_; ++row) {
        std::int16_t v = value(column, east_west, row);
        append_int16(bytes, v);
        // Voids are still written, to keep the grid aligned; a column of voids leaves range
        // unchanged.
        if (!is_void(v)) range.add(v);
    }
}

}  // namespace microdem
