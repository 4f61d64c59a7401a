// The MicroDem native DEM file: a text prefix ending three bytes after the
// first '*' past its first byte, a 133-byte header body, then the grid of
// signed 16-bit little-endian elevations, column after column.

#include <cstring>
#include <string>

#include "driver/brunavel.h"

namespace {

constexpr brunavel::BYTE kSignature = 13;  // first byte of the header body

// Unit code of the elevations, and the divider of the Type A elevations it implies.
struct UnitDivider {
    std::int16_t units_type;
    std::int16_t divider;
};
constexpr UnitDivider kDividers[] = {{0, 1}, {1, 3}, {5, 10}};

}  // namespace

void brunavel::GetMicrodemData() {
    ReadMicrodemHeader();
    ReadMicrodemGrid();

    std::string name = infileBuffer;
    if (infile1.read_error() != 0) {
        console.error("brunavel: warning: error reading '" + name + "': " + std::strerror(infile1.read_error()) +
                      "; the rest of it was read as 0xFF bytes\n");
        exit_status = 1;
    } else if (infile1.missing_bytes() > 0) {
        console.error("brunavel: warning: the input file '" + name + "' ends " +
                      std::to_string(infile1.missing_bytes()) +
                      " bytes early; the missing bytes were read as 0xFF\n");
        exit_status = 1;
    }
}

void brunavel::ReadMicrodemHeader() {
    strip_text(infile1);

    // Offsets from the signature byte.
    if (ReadOneByte(infile1) != kSignature) {  // 0
        console.write_line("Not a Microdem DEM file or serious error. ");
    }
    number_columns = GetInteger(infile1);  // 1-2
    console.write_line("number_columns is:  " + std::to_string(number_columns));
    number_rows = GetInteger(infile1);  // 3-4
    console.write_line("number_rows is:  " + std::to_string(number_rows));
    strip(infile1, 3);                        // 5-7
    max_elevation = GetInteger(infile1);      // 8-9
    min_elevation = GetInteger(infile1);      // 10-11
    x_spacing = ReadOneByte(infile1);         // 12
    y_spacing = ReadOneByte(infile1);         // 13
    strip(infile1, 20);                       // 14-33

    // 24-bit fields: the member named highbyte takes the first, least significant, byte.
    highbyte = ReadOneByte(infile1);  // 34-36
    middlebyte = ReadOneByte(infile1);
    lowbyte = ReadOneByte(infile1);
    basex_ut = ThreeByteLittleEndian(lowbyte, middlebyte, highbyte);
    strip(infile1, 1);                // 37
    highbyte = ReadOneByte(infile1);  // 38-40
    middlebyte = ReadOneByte(infile1);
    lowbyte = ReadOneByte(infile1);
    basey_ut = ThreeByteLittleEndian(lowbyte, middlebyte, highbyte);
    console.write_line("basex_ut is:  " + std::to_string(basex_ut));
    console.write_line("basey_ut is:  " + std::to_string(basey_ut));
    console.write_line("");
    // Exact: neither has more than 24 significant bits.
    basex_float = static_cast<float>(basex_ut);
    basey_float = static_cast<float>(basey_ut);

    strip(infile1, 1);                           // 41
    elevation_units_type = ReadOneByte(infile1);  // 42
    console.write_line("elevation_units_type is:  " + std::to_string(elevation_units_type));
    for (const UnitDivider& unit : kDividers) {
        if (unit.units_type == elevation_units_type) elevation_divider = unit.divider;
    }
    strip(infile1, 8);                     // 43-50
    utm_zone = ReadOneByte(infile1);       // 51
    strip(infile1, 2);                     // 52-53
    dem_used = ReadOneByte(infile1);       // 54
    strip(infile1, 38);                    // 55-92
    spacing_units = ReadOneByte(infile1);  // 93
    console.write_line("spacing_units is:  " + std::to_string(spacing_units));
    for (char& c : datum) c = static_cast<char>(ReadOneByte(infile1));  // 94-98
    strip(infile1, 34);                                                  // 99-132
}

void brunavel::ReadMicrodemGrid() {
    setup_array(number_columns, number_rows);
    if (raw_array == nullptr) return;
    for (int i = 0; i < number_columns; ++i) {
        infile1.read_int16_le(raw_array[i], number_rows > 0 ? static_cast<std::size_t>(number_rows) : 0);
    }
}
