/*
 * Builds the expected records and console echoes as strings by appending fixed-width fields in
 * order. No position is stored anywhere, so a field of the wrong width shifts everything after it.
 */
#include "support/usgs_model.h"

#include <iomanip>
#include <sstream>

namespace usgs_model {

namespace {

std::string integer6(int v) {
    std::ostringstream s;
    s << std::setw(6) << v;
    return s.str();
}

// setw only pads: 30 at width 12 and precision 6 is 3.000000e+01, exactly 12 characters, so a
// negative value there would widen the field.
std::string real(double v, int width, int precision) {
    std::ostringstream s;
    s << std::scientific << std::setprecision(precision) << std::setw(width) << v;
    return s.str();
}

std::string general(double v) {
    std::ostringstream s;
    s << v;  // six significant digits, general notation
    return s.str();
}

}  // namespace

// The widths add up to 1024 bytes: the text and its blanks fill 144, the zone ends at 168, the
// corners start after 546, the datum is byte 892, and 130 blanks and CR LF close the record.
std::string type_a(const TypeA& a) {
    std::string r = "MicroDem to USGS DEM Conversion by brunavel" + std::string(37 + 64, ' ');
    r += "     1     1     1" + integer6(a.zone);
    for (int i = 0; i < 15; ++i) r += real(0, 24, 15);
    r += "     2     2     4";
    for (double c : a.corners) r += real(c, 24, 15);
    r += real(a.min, 24, 15) + real(a.max, 24, 15) + real(0, 24, 15) + integer6(0);
    r += real(a.dx, 12, 6) + real(a.dy, 12, 6) + real(1, 12, 6);
    r += integer6(1) + integer6(a.profiles) + std::string(16 + 9, ' ') + "4 " + a.horizontal_datum;
    r += std::string(4 + 126, ' ') + "\r\n";
    return r;
}

std::string type_b(const Profile& p) {
    std::string r = integer6(1) + integer6(p.column) + integer6(static_cast<int>(p.values.size())) + integer6(1);
    r += real(p.x, 24, 15) + real(p.y, 24, 15) + real(0, 24, 15) + real(p.min, 24, 15) + real(p.max, 24, 15);
    std::size_t places = 146;
    std::size_t used = 0;
    for (int v : p.values) {
        // Tested before a value is added, so a record is closed only when another value follows:
        // 146 values make one record, 147 make two.
        if (used == places) {
            r += "  \r\n";
            places = 170;
            used = 0;
        }
        r += integer6(v);
        ++used;
    }
    // With 3 values, 143 * 6 = 858 blanks fill the block; 144 header bytes, 876 of values and
    // blanks, and 4 at the end make 1024.
    r += std::string((places - used) * 6, ' ') + "  \r\n";
    return r;
}

// The result is 60 bytes, with no padding or CR LF after them.
std::string type_c() {
    std::string r;
    for (int i = 0; i < 10; ++i) r += integer6(0);
    return r;
}

std::string header_echo(int columns, int rows, long basex, long basey, int units, int spacing_units) {
    std::ostringstream s;
    s << "number_columns is:  " << columns << "\nnumber_rows is:  " << rows << "\nbasex_ut is:  " << basex
      << "\nbasey_ut is:  " << basey << "\n\nelevation_units_type is:  " << units
      << "\nspacing_units is:  " << spacing_units << "\n";
    return s.str();
}

std::string corner_echo(int divider, const TypeA& a) {
    std::ostringstream s;
    s << "elevation_divider is:  " << divider << "\n";
    const char* names[] = {"swx", "swy", "nwx", "nwy", "nex", "ney", "sex", "sey"};
    for (int i = 0; i < 8; ++i) {
        // Odd indexes are the y values, so a blank line follows each corner's pair.
        s << names[i] << " is:  " << general(static_cast<float>(a.corners[i])) << "\n" << (i % 2 ? "\n" : "");
    }
    s << "min_elevation is:  " << static_cast<int>(a.min) << "\nmax_elevation is:  " << static_cast<int>(a.max)
      << "\n\n";
    return s.str();
}

}  // namespace usgs_model
