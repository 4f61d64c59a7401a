// The MicroDem native DEM file: a text prefix ending three bytes after the
// first '*' past its first byte, a 133-byte header body, then the grid of
// signed 16-bit little-endian elevations, column after column.

#include <algorithm>
#include <optional>
#include <string>

#include "brunavel.h"
#include "console/shown_name.h"

namespace {

using microdem_evidence::kSignature;

// Unit code of the elevations, the divider of the Type A elevations it
// implies, and the unit's name.
struct ElevationUnit {
    std::int16_t units_type;
    std::int16_t divider;
    const char* name;
};
constexpr std::int16_t kMetres = 0;
constexpr ElevationUnit kUnits[] = {{kMetres, 1, "metres"}, {1, 3, "feet"}, {5, 10, "decimetres"}};

const ElevationUnit* unit_of(std::int16_t units_type) {
    for (const ElevationUnit& unit : kUnits) {
        if (unit.units_type == units_type) return &unit;
    }
    return nullptr;
}

// The output's unit codes say metres whatever the input's unit, and its
// elevations are the input's as stored: a reader shows feet or decimetres
// as metres unless told. Empty for metres. Every conversion of such a file
// has this warning; it does not make the conversion itself doubtful.
std::string units_warning(std::int16_t units_type) {
    if (units_type == kMetres) return {};
    const ElevationUnit* unit = unit_of(units_type);
    std::string in = unit != nullptr
                         ? std::string("in ") + unit->name + " (unit code " + std::to_string(units_type) + ")"
                         : "in units of code " + std::to_string(units_type) + ", which brunavel does not know";
    return "brunavel: the input's elevations are " + in + ", but the output labels them as metres; the output's " +
           "elevations are " + (unit != nullptr ? unit->name : "in those units") + "\n";
}

// "1 byte", "2 bytes".
std::string count_of(std::uint64_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

}  // namespace

// The run reads the header at the input question, which asks again for a
// file that is refused; a file read whole here is not converted if refused.
void brunavel::GetMicrodemData() {
    std::string refused = ReadMicrodemHeader();
    if (!refused.empty()) StopRun(refused + "; nothing was converted\n");
    if (run == Run::going_on) ReadMicrodemGrid();
}

std::string brunavel::ReadMicrodemHeader() {
    strip_text(infile1);
    // The echo is held until the file is known to be worth it: of a file
    // that is refused, nothing is shown.
    std::string echo;
    auto show = [&echo](const std::string& line) { echo += line + "\n"; };

    // Offsets from the signature byte.
    bool signature_found = ReadOneByte(infile1) == kSignature;  // 0
    if (!signature_found) {
        show("Not a Microdem DEM file or serious error. ");
    }
    number_columns = GetInteger(infile1);  // 1-2
    show("number_columns is:  " + std::to_string(number_columns));
    number_rows = GetInteger(infile1);  // 3-4
    show("number_rows is:  " + std::to_string(number_rows));
    strip(infile1, 3);                    // 5-7
    max_elevation = GetInteger(infile1);  // 8-9
    min_elevation = GetInteger(infile1);  // 10-11
    x_spacing = ReadOneByte(infile1);     // 12
    y_spacing = ReadOneByte(infile1);     // 13
    strip(infile1, 20);                   // 14-33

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
    show("basex_ut is:  " + std::to_string(basex_ut));
    show("basey_ut is:  " + std::to_string(basey_ut));
    show("");
    // Exact: neither has more than 24 significant bits.
    basex_float = static_cast<float>(basex_ut);
    basey_float = static_cast<float>(basey_ut);

    strip(infile1, 1);                            // 41
    elevation_units_type = ReadOneByte(infile1);  // 42
    show("elevation_units_type is:  " + std::to_string(elevation_units_type));
    // 1 for a code without a divider, not what a file refused before this one gave.
    const ElevationUnit* unit = unit_of(elevation_units_type);
    elevation_divider = unit != nullptr ? unit->divider : 1;
    strip(infile1, 8);                     // 43-50
    utm_zone = ReadOneByte(infile1);       // 51
    strip(infile1, 2);                     // 52-53
    dem_used = ReadOneByte(infile1);       // 54
    strip(infile1, 38);                    // 55-92
    spacing_units = ReadOneByte(infile1);  // 93
    show("spacing_units is:  " + std::to_string(spacing_units));
    for (char& c : datum) c = static_cast<char>(ReadOneByte(infile1));  // 94-98
    strip(infile1, 34);                                                 // 99-132

    // A file that cannot be read there is not asked again: the fault is not the name's.
    if (!infile1.read_error().empty()) {
        StopRun("brunavel: error reading '" + shown_name(infileBuffer) + "': " + infile1.read_error() +
                "; nothing was converted\n");
        return {};
    }
    std::string refused = InputRefusal(signature_found);
    if (!refused.empty()) return refused;
    console.write(echo);
    if (!signature_found) {
        input_cut_or_doubtful = true;
        Warn("brunavel: warning: the input file '" + shown_name(infileBuffer) +
             "' lacks the MicroDem signature byte (13) after its text prefix; it is most likely not a MicroDem "
             "file\n");
    }
    std::string units = units_warning(elevation_units_type);
    if (!units.empty()) Warn(units);
    return {};
}

// Why the input just read up to its grid is not converted, or empty: the
// line for standard error, without its line end. Without the whole header
// the counts, the origin or the spacing are not in the file, and any output
// would be made up; a file of another format would give a DEM that no
// reader opens.
std::string brunavel::InputRefusal(bool signature_found) {
    const std::string name = shown_name(infileBuffer);
    std::uint64_t held = infile1.bytes_read();
    if (held == 0) return "brunavel: the input file '" + name + "' is empty";
    std::string reason = microdem_evidence::refusal(infile1.start(), text_prefix);
    if (reason.empty() && infile1.missing_bytes() > 0) {
        return "brunavel: the input file '" + name + "' ends inside its header: it holds " + std::to_string(held) +
               " of the " + std::to_string(held + infile1.missing_bytes()) +
               " bytes of its text prefix and header body";
    }
    // A signature byte that is wrong alone is a warning; with a grid that
    // cannot be this file's, the header is someone else's bytes.
    if (reason.empty() && !signature_found) {
        std::optional<std::uint64_t> after_header;
        if (infile1.size()) after_header = *infile1.size() > held ? *infile1.size() - held : 0;
        reason = microdem_evidence::grid_refusal(number_columns, number_rows, after_header);
    }
    if (!reason.empty()) return "brunavel: '" + name + "' is not a MicroDem DEM file: " + reason;
    // A grid without columns or rows has no elevation to give: its output
    // would be a DEM that no reader opens.
    if (number_columns < 1 || number_rows < 1) {
        return "brunavel: '" + name + "' cannot be converted: its header gives " +
               (number_columns < 1 ? std::to_string(number_columns) + " columns"
                                   : std::to_string(number_rows) + " rows");
    }
    return {};
}

void brunavel::ReadMicrodemGrid() {
    setup_array(number_columns, number_rows);
    if (raw_array == nullptr) return;
    // An elevation that the file does not hold in full is a void: left out
    // at the end of its column, and a column the file does not reach
    // becomes a profile without values.
    std::size_t rows = number_rows > 0 ? static_cast<std::size_t>(number_rows) : 0;
    std::uint64_t missing = 0;
    for (int i = 0; i < number_columns; ++i) {
        std::size_t held = infile1.read_int16_le(raw_array[i], rows);
        std::fill(raw_array[i] + held, raw_array[i] + rows, kVoidElevation);
        missing += rows - held;
    }
    if (missing == 0) return;
    input_cut_or_doubtful = true;
    const std::string name = shown_name(infileBuffer);
    // "2 elevations are missing and written as voids"
    auto voids = [missing](const char* why) {
        return missing == 1 ? std::string("1 elevation is ") + why + " and written as a void"
                            : std::to_string(missing) + " elevations are " + why + " and written as voids";
    };
    if (!infile1.read_error().empty()) {
        Warn("brunavel: warning: error reading '" + name + "': " + infile1.read_error() + "; " + voids("unread") +
             "\n");
    } else {
        Warn("brunavel: warning: the input file '" + name + "' ends " + count_of(infile1.missing_bytes(), "byte") +
             " early; " + voids("missing") + "\n");
    }
}
