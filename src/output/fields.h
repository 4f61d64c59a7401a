#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "output/output_file.h"

// The field kinds of the USGS DEM records. Integers are decimal and
// right-aligned; reals are in scientific notation with a lower-case e,
// formatted from the exact binary value; a value longer than its field is
// written whole, never cut.
namespace usgs {

// A physical record is 1024 bytes: 1022 characters of fields and filler,
// then the record end in columns 1023-1024. Readers that step through the
// file in 1024-byte records land on every record start, and the file still
// reads as text lines.
constexpr std::size_t kRecordBytes = 1024;
constexpr std::string_view kRecordEnd = "\r\n";
constexpr std::size_t kRecordColumns = kRecordBytes - kRecordEnd.size();

constexpr std::size_t kIntegerWidth = 6;
constexpr std::size_t kWideRealWidth = 24;
constexpr int kWideRealPrecision = 15;
constexpr std::size_t kNarrowRealWidth = 12;
constexpr int kNarrowRealPrecision = 6;

// The most characters an integer or real field of these widths can take:
// a 32-bit integer, or a real's sign, digits, point and exponent.
constexpr std::size_t kFieldRoom = 32;
static_assert(kWideRealWidth < kFieldRoom && kNarrowRealWidth < kFieldRoom);

// Formats a field at dst and returns its end; writes kFieldRoom bytes, the
// field and blanks after it. No allocation, and the C library's locale has
// no say.
// Integers are six columns wide but for the few narrower fields of the
// Type A record.
char* format_integer(char* dst, std::int32_t value, std::size_t width = kIntegerWidth);
char* format_real(char* dst, double value, std::size_t width, int precision);

// The characters of each kind, for tests.
std::string integer_field(std::int32_t value);
std::string real_field(double value, std::size_t width, int precision);
inline std::string wide_real_field(double value) { return real_field(value, kWideRealWidth, kWideRealPrecision); }
inline std::string narrow_real_field(double value) { return real_field(value, kNarrowRealWidth, kNarrowRealPrecision); }

// Blank runs, for writers that format straight into the output buffer.
inline char* fill_blanks(char* dst, std::size_t count) {
    std::memset(dst, ' ', count);
    return dst + count;
}

// A record, or a stretch of one, laid out as the format's tables read:
// blank to begin with, each field put at its first column (counted from 1
// within the record, as the tables count) in its width, in column order.
// A value longer than its width is written whole and moves every later
// column right by as much, as it would in a stream of fields.
class Record {
public:
    // Columns first to last, both included.
    Record(std::size_t first, std::size_t last)
        : first_(first), size_(last - first + 1), bytes_(size_ + kFieldRoom, ' ') {}

    void text(std::size_t column, std::string_view text);
    void integer(std::size_t column, std::int32_t value, std::size_t width = kIntegerWidth);
    void wide_real(std::size_t column, double value);
    void narrow_real(std::size_t column, double value);
    // The record end, in the last two columns of a physical record.
    void record_end() { text(kRecordColumns + 1, kRecordEnd); }

    std::string_view bytes() const { return {bytes_.data(), size_}; }
    void write_to(OutputFile& out) const { out.write(bytes()); }

private:
    char* at(std::size_t column);
    // After a field formatted at field, up to end: makes room for it when
    // it is longer than width.
    void formatted(char* field, char* end, std::size_t width);

    std::size_t first_;
    std::size_t size_;   // the columns, and what longer values have added
    std::string bytes_;  // and room for a field formatted at the last column
    std::size_t shift_ = 0;
};

// Every 16-bit value fills exactly six columns, so elevations are copied
// from a table of the integer fields of all 65,536 values, filled when the
// program starts. Each field has eight bytes, the six columns and two
// spare ones, so that it is copied as one 8-byte word, from an index that
// is the value's own 16 bits.
constexpr std::size_t kInt16Values = 1 << 16;
constexpr std::size_t kElevationSlack = 2;
struct alignas(8) ElevationField {
    char bytes[kIntegerWidth + kElevationSlack];
};
using ElevationFields = std::array<ElevationField, kInt16Values>;
extern const ElevationFields kElevationFields;

// Writes the six columns of value at dst, and two bytes of no meaning after
// them, which the next field overwrites: dst must have room for eight.
inline char* format_elevation(char* dst, std::int16_t value) {
    std::memcpy(dst, kElevationFields[static_cast<std::uint16_t>(value)].bytes, sizeof(ElevationField));
    return dst + kIntegerWidth;
}

}  // namespace usgs
