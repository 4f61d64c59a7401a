// make-microdem [OPTIONS] COLUMNS ROWS FILE: writes a MicroDem DEM file of a
// smooth synthetic terrain with a few voids. See usage() for the options.

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "microdem_writer.h"

namespace {

// The size is tested only after a whole column has been appended, so a write can exceed these
// 8,388,608 bytes by up to one column.
constexpr std::size_t kWriteChunk = std::size_t{8} << 20;  // bytes gathered before each write

void usage(std::FILE* to) {
    std::fputs(
        "usage: make-microdem [OPTIONS] COLUMNS ROWS FILE\n"
        "\n"
        "Writes a MicroDem DEM file of COLUMNS x ROWS elevations (0 to 32767 each):\n"
        "a smooth synthetic terrain of 1,200 m, hills of up to 400 m either way, a\n"
        "ramp rising 0.2 m a row north and 0.5 m a column east (starting again\n"
        "every 1,000 columns) and 0 to 6 m of texture: 1,131 to 1,635 m on 120 x 100,\n"
        "about 820 to 2,900 m on 4,000 x 4,000, never beyond 800 to 8,700 m, before\n"
        "any offset. Columns 3, 100, 197, ... (every 97th) start with 5 voids,\n"
        "columns 7, 96, 185, ... (every 89th) end with 4, and columns 11, 72,\n"
        "133, ... (every 61st) have 3 in the middle of the column. The header's\n"
        "minimum and maximum are the grid's own, voids left out (0 and 0 when it\n"
        "holds none).\n"
        "\n"
        "  --origin X,Y       easting and northing of the south-west elevation, in\n"
        "                     metres, 0 to 16777215 each. Default: the multiples of\n"
        "                     the spacings nearest to (500000, 4000000), so that the\n"
        "                     grid lies on its spacing lattice (500010, 3999990 at 30 m)\n"
        "  --spacing DX[,DY]  x and y spacing in metres, 1 to 255 (DY defaults to DX).\n"
        "                     Default 30\n"
        "  --zone Z           UTM zone, 1 to 60. Default 18\n"
        "  --datum D          NAD27 (datum bytes NAD2C: a fifth byte C marks NAD 27),\n"
        "                     NAD83 (bytes NAD83) or WGS84 (bytes WGS84). Default WGS84\n"
        "  --offset DZ        added to every elevation, -9000 to 20000, for instance\n"
        "                     -2000 for a terrain partly below sea level. Default 0\n"
        "  --void-column C    column C (from 0) holds voids only; may be repeated\n"
        "  --help             this text\n",
        to);
}

// Ends with status 2, the status of a wrong command line; main returns 1 when the file itself
// fails. All calls come before the output is opened, so a bad argument leaves an existing file as
// it was. Being noreturn, it lets callers use a value right after their check.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make-microdem: %s\n", message.c_str());
    std::fprintf(stderr, "run make-microdem --help for the options\n");
    std::exit(2);
}

// A whole decimal integer within [low, high], or nothing.
std::optional<long> integer(std::string_view text, long low, long high) {
    // strtol needs a terminating zero, which a string_view does not promise, hence the copy.
    std::string s(text);
    // Without this test, empty text would pass as 0: strtol converts nothing and leaves end on the
    // terminator.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // "12x" is refused because end stops at the x, and a number too large for long because errno
    // is set. Leading blanks and a plus sign pass, as strtol accepts them.
    if (errno != 0 || *end != '\0' || v < low || v > high) return std::nullopt;
    return v;
}

long integer_or_fail(std::string_view text, long low, long high, const char* what) {
    std::optional<long> v = integer(text, low, high);
    if (!v) {
        fail(std::string(what) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not '" + std::string(text) + "'");
    }
    return *v;
}

// "A,B" or, when second is optional, "A".
std::pair<long, long> pair_or_fail(std::string_view text, long low, long high, const char* what, bool second_optional) {
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        if (!second_optional) fail(std::string(what) + " takes two numbers separated by a comma");
        // One number serves for both: "--spacing 10" gives 10 and 10.
        long v = integer_or_fail(text, low, high, what);
        return {v, v};
    }
    // Only the first comma divides the text: "1,2,3" leaves "2,3" as the second number, which is
    // refused, as is the empty text after the comma in "10,".
    return {integer_or_fail(text.substr(0, comma), low, high, what),
            integer_or_fail(text.substr(comma + 1), low, high, what)};
}

// The header's minimum and maximum: the grid's own (left 0 when it holds no elevation).
void set_range(microdem::Header& header, const microdem::ElevationRange& range) {
    if (range.empty) return;
    header.min_elevation = range.min;
    header.max_elevation = range.max;
}

// The multiple of spacing nearest to value.
long nearest_multiple(long value, long spacing) {
    // Rounds to the nearest where integer division would cut off: 500000 / 30 is 16666.67, so
    // 16667 * 30 = 500010, not 499980.
    return std::lround(static_cast<double>(value) / static_cast<double>(spacing)) * spacing;
}

}  // namespace

int main(int argc, char** argv) {
    // Stays empty until the options are read, because the default depends on the spacing, which
    // may come later on the command line.
    std::optional<std::pair<long, long>> origin;
    long dx = 30, dy = 30;
    long zone = 18;
    std::array<char, 5> datum = {'W', 'G', 'S', '8', '4'};
    microdem::TerrainOptions terrain_options;
    std::vector<std::string_view> operands;

    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option or operand. This is how "--offset -2000" gets its negative number. Call it once
        // for each value an option takes.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) fail(std::string(arg) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--origin") {
            origin = pair_or_fail(value(), 0, 0xFFFFFF, "--origin", false);
        } else if (arg == "--spacing") {
            std::tie(dx, dy) = pair_or_fail(value(), 1, 255, "--spacing", true);
        } else if (arg == "--zone") {
            zone = integer_or_fail(value(), 1, 60, "--zone");
        } else if (arg == "--datum") {
            std::string_view d = value();
            if (d == "NAD27") {
                datum = {'N', 'A', 'D', '2', 'C'};
            } else if (d == "NAD83") {
                datum = {'N', 'A', 'D', '8', '3'};
            } else if (d == "WGS84") {
                datum = {'W', 'G', 'S', '8', '4'};
            } else {
                fail("--datum is NAD27, NAD83 or WGS84, not '" + std::string(d) + "'");
            }
        } else if (arg == "--offset") {
            terrain_options.elevation_offset = static_cast<int>(integer_or_fail(value(), -9000, 20000, "--offset"));
        } else if (arg == "--void-column") {
            // Columns count from 0 and a grid has at most 32767 of them, so the last possible
            // index is 32766.
            terrain_options.void_columns.push_back(static_cast<int>(integer_or_fail(value(), 0, 32766,
                                                                                    "--void-column")));
        } else if (arg.substr(0, 2) == "--") {
            fail("unknown option " + std::string(arg));
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 3) {
        usage(stderr);
        return 2;
    }
    // 32767 is the most that the header's 16-bit signed fields hold. Zero is accepted too, and
    // gives a file without elevations.
    long columns = integer_or_fail(operands[0], 0, 32767, "COLUMNS");
    long rows = integer_or_fail(operands[1], 0, 32767, "ROWS");
    if (!origin) origin = {nearest_multiple(500000, dx), nearest_multiple(4000000, dy)};

    microdem::Header header;
    header.columns = static_cast<std::int16_t>(columns);
    header.rows = static_cast<std::int16_t>(rows);
    header.x_spacing = static_cast<std::uint8_t>(dx);
    header.y_spacing = static_cast<std::uint8_t>(dy);
    header.basex = static_cast<std::uint32_t>(origin->first);
    header.basey = static_cast<std::uint32_t>(origin->second);
    header.utm_zone = static_cast<std::uint8_t>(zone);
    header.spacing_units = 0;
    header.datum = datum;

    std::string path(operands[2]);
    // Binary mode keeps Windows from expanding each byte 0x0A of the grid into two. An existing
    // file is emptied here.
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        return 1;
    }
    // The header's minimum and maximum are known only once the grid is
    // made. Into a file the header goes first with zeros there, and again
    // at the end; into a pipe, which cannot go back, the grid is made twice.
    microdem::Terrain terrain(static_cast<int>(rows), terrain_options);
    // Moving to the start of a file just opened changes nothing, so the call only asks whether the
    // output can seek.
    const bool seekable = std::fseek(out, 0, SEEK_SET) == 0;
    microdem::ElevationRange range;
    std::vector<std::uint8_t> bytes;
    if (!seekable) {
        for (int column = 0; column < columns; ++column) {
            // Run only for its effect on range; the bytes are dropped column by column, so memory
            // stays small. The header is right only if the later pass makes the same elevations
            // again.
            terrain.append_column(bytes, column, range);
            bytes.clear();
        }
        set_range(header, range);
    }
    // The header stays in the buffer and goes out ahead of the first columns, in the same write.
    bytes = microdem::header_bytes(header);
    const std::size_t header_size = bytes.size();
    bool ok = true;
    for (int column = 0; column < columns && ok; ++column) {
        terrain.append_column(bytes, column, range);
        // The last column forces a write, however little has gathered.
        if (bytes.size() >= kWriteChunk || column + 1 == columns) {
            ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
            bytes.clear();
        }
    }
    // Bytes are left here only when there are no columns: the loop never ran, and the header alone
    // is written.
    if (ok && !bytes.empty()) ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // With no elevation found, the zeros already written are the final values.
    if (ok && seekable && !range.empty) {
        set_range(header, range);
        bytes = microdem::header_bytes(header);
        // Exactly the length of the first header is written, so the grid behind it stays
        // untouched.
        ok = std::fseek(out, 0, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, header_size, out) == header_size;
    }
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its result counts as well, since buffered bytes may reach the disk only now.
    if (std::fclose(out) != 0 || !ok) {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
