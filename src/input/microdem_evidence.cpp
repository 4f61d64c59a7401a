// The signs by which a file is known not to be a MicroDem DEM file before
// any of its header is believed. Each rests on what a MicroDem file is: its
// text prefix is a line of text ended by a '*', and neither another
// format's signature nor a USGS DEM's Type A record begins one.

#include "input/microdem_evidence.h"

#include <charconv>
#include <climits>
#include <string_view>

#include "input/input_file.h"

namespace microdem_evidence {

namespace {

constexpr std::uint8_t kPrefixEnd = '*';
constexpr int kBytesAfterPrefixEnd = 3;

struct Signature {
    std::string_view bytes;
    const char* format;
};

// The magic numbers of the formats a user is likely to pick by mistake:
// images and grids of other GIS programs, archives, documents.
constexpr Signature kSignatures[] = {
    {std::string_view("II*\0", 4), "a TIFF image"},
    {std::string_view("MM\0*", 4), "a TIFF image"},
    {std::string_view("II+\0", 4), "a TIFF image"},  // BigTIFF
    {std::string_view("MM\0+", 4), "a TIFF image"},
    {"\x89PNG\r\n\x1A\n", "a PNG image"},
    {"\xFF\xD8\xFF", "a JPEG image"},
    {"GIF87a", "a GIF image"},
    {"GIF89a", "a GIF image"},
    {"PK\x03\x04", "a zip archive"},
    {"\x1F\x8B", "a gzip archive"},
    {std::string_view("\xFD\x37zXZ\0", 6), "an xz archive"},
    {"7z\xBC\xAF\x27\x1C", "a 7z archive"},
    {"%PDF-", "a PDF document"},
    {"\x89HDF\r\n\x1A\n", "an HDF5 file"},
    {"CDF\x01", "a netCDF file"},
    {"CDF\x02", "a netCDF file"},
};
static_assert([] {
    for (const Signature& s : kSignatures) {
        if (s.bytes.size() > InputFile::kStartBytes) return false;
    }
    return true;
}());

// The fixed fields of a Type A record that a USGS DEM reader identifies
// one by, each an integer right-justified in six columns, and the values
// that the readers take (1-based columns).
struct TypeAField {
    std::size_t first_column;
    long lowest, highest;
};
constexpr TypeAField kTypeAFields[] = {
    {145, 1, 4},                // DEM level code: DEM-1 to DEM-4
    {151, 1, 1},                // elevation pattern: 1, a regular grid
    {157, 0, 3},                // planimetric reference system: geographic, UTM, State Plane, Albers
    {163, LONG_MIN, LONG_MAX},  // zone, of whatever system
};
constexpr std::size_t kTypeAFieldWidth = 6;
static_assert(kTypeAFields[3].first_column - 1 + kTypeAFieldWidth == kTypeAStart);

// An integer as the format writes one: blanks, then its decimal digits with
// a sign if negative, ending in the field's last column.
std::optional<long> right_justified_integer(std::string_view field) {
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    long value = 0;
    const char* end = field.data() + field.size();
    auto [stop, error] = std::from_chars(field.data() + first, end, value);
    if (error != std::errc() || stop != end || std::to_string(value).size() != field.size() - first) {
        return std::nullopt;  // a leading zero, "-0", or anything but digits
    }
    return value;
}

bool is_usgs_type_a(const TextPrefix& prefix) {
    if (prefix.first_count < kTypeAStart) return false;
    std::string_view record(reinterpret_cast<const char*>(prefix.first_bytes.data()), prefix.first_count);
    for (const TypeAField& f : kTypeAFields) {
        std::optional<long> value = right_justified_integer(record.substr(f.first_column - 1, kTypeAFieldWidth));
        if (!value || *value < f.lowest || *value > f.highest) return false;
    }
    return true;
}

// Text in any code page: printable ASCII, every byte from 0x80 on, and the
// layout controls a text editor writes (tab, LF, CR, and the Ctrl-Z that
// ends a DOS text).
bool is_text(std::uint8_t byte) {
    constexpr std::uint8_t kTab = 0x09, kLineFeed = 0x0A, kReturn = 0x0D, kCtrlZ = 0x1A, kDelete = 0x7F;
    if (byte == kTab || byte == kLineFeed || byte == kReturn || byte == kCtrlZ) return true;
    return byte >= 0x20 && byte != kDelete;
}

std::string hex_byte(std::uint8_t byte) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0xF];
}

}  // namespace

TextPrefix skip_text_prefix(InputFile& file) {
    TextPrefix prefix;
    const std::uint64_t before = file.bytes_read();
    auto keep = [&prefix](std::uint8_t byte) {
        if (prefix.first_count < prefix.first_bytes.size()) prefix.first_bytes[prefix.first_count++] = byte;
    };
    std::uint8_t first = file.get();  // of any value
    if (!file.at_end()) keep(first);
    std::uint64_t offset = 1;
    for (; offset < kPrefixScan; ++offset) {
        std::uint8_t byte = file.get();
        if (file.at_end()) break;
        keep(byte);
        if (byte == kPrefixEnd) {
            prefix.ended = true;
            break;
        }
        if (!prefix.holds_control && !is_text(byte)) {
            prefix.holds_control = true;
            prefix.control_offset = offset;
            prefix.control_byte = byte;
        }
    }
    prefix.scanned = file.bytes_read() - before;
    prefix.cut_off = offset == kPrefixScan;
    // Read also when no '*' came: the bytes the file lacks are counted as missing.
    for (int i = 0; i < kBytesAfterPrefixEnd; ++i) file.get();
    return prefix;
}

std::string other_format(std::span<const std::uint8_t> start) {
    std::string_view bytes(reinterpret_cast<const char*>(start.data()), start.size());
    for (const Signature& s : kSignatures) {
        if (bytes.starts_with(s.bytes)) return s.format;
    }
    return {};
}

std::string refusal(std::span<const std::uint8_t> start, const TextPrefix& prefix) {
    std::string format = other_format(start);
    if (!format.empty()) return "it is " + format;
    // The likeliest mistake: the output of a conversion given back as its input.
    if (is_usgs_type_a(prefix)) return "it is a USGS DEM file already";
    if (!prefix.ended) {
        // Read to its end, and not a byte that is no text: a text file, told as such.
        bool first_is_text = prefix.first_count > 0 && is_text(prefix.first_bytes[0]);
        if (!prefix.cut_off && !prefix.holds_control && first_is_text) return "it holds only text";
        return std::string("no '*' ends a text prefix in its ") + (prefix.cut_off ? "first " : "") +
               std::to_string(prefix.scanned) + (prefix.scanned == 1 ? " byte" : " bytes");
    }
    if (prefix.holds_control) {
        return "its text prefix holds the byte " + hex_byte(prefix.control_byte) + " at offset " +
               std::to_string(prefix.control_offset) + ", which is not text";
    }
    return {};
}

// A grid has at least one column of one elevation, two bytes each. A file
// cut short still converts, with voids: only a claim of more than twice what
// the file could hold is taken for bytes that are no MicroDem header.
std::string grid_refusal(std::int16_t columns, std::int16_t rows, std::optional<std::uint64_t> bytes_after_header) {
    std::string grid =
        "its header gives a grid of " + std::to_string(columns) + " columns of " + std::to_string(rows) + " elevations";
    if (columns < 1 || rows < 1) return grid + " and no signature byte";
    auto cells = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
    if (bytes_after_header && cells > *bytes_after_header) {
        return grid + " and no signature byte, and only " + std::to_string(*bytes_after_header) +
               " bytes follow the header";
    }
    return {};
}

bool is_microdem_file(std::string_view first_bytes) {
    InputFile file;
    file.open_memory(reinterpret_cast<const unsigned char*>(first_bytes.data()), first_bytes.size());
    TextPrefix prefix = skip_text_prefix(file);
    std::uint8_t signature = file.get();
    return refusal(file.start(), prefix).empty() && file.missing_bytes() == 0 && signature == kSignature;
}

}  // namespace microdem_evidence
