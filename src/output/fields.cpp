// The USGS DEM fields: integers and reals formatted right-aligned at their
// width, the records they are placed in, and the table of every
// elevation's field.

#include "output/fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace usgs {

namespace {

constexpr int kDecimalBase = 10;

// Where a field is made before it is copied out: its characters in the
// second half, after blanks. Every copy here has a fixed size, so none is
// a call.
struct Staging {
    char bytes[2 * kFieldRoom];
    Staging() { std::memset(bytes, ' ', sizeof bytes); }
    char* text() { return bytes + kFieldRoom; }
    char* text_end() { return bytes + sizeof bytes; }

    // The field of the length characters at text(), right-aligned in
    // width, or whole when it is longer, at dst, and blanks after it up to
    // kFieldRoom bytes; returns the field's end.
    char* place(char* dst, std::size_t length, std::size_t width) const {
        std::size_t field = std::max(length, width);
        std::memcpy(dst, bytes + kFieldRoom + length - field, kFieldRoom);
        return dst + field;
    }
};

// A whole number of no more digits than the mantissa has: its own digits
// with the point after the first and zeros after the last, exact, so no
// rounding is asked; at text, returning the end. Null for any other value.
// Every real of a profile, and most of the header's, is such a number;
// this is several times quicker than the general conversion.
char* whole_number_scientific(char* text, double value, int precision) {
    constexpr double kLimit = 2147483647.0;  // within a 32-bit integer, either sign
    constexpr std::size_t kMostPrecision = 15;
    if (!(value >= -kLimit && value <= kLimit)) return nullptr;
    auto whole = static_cast<std::int32_t>(value);
    if (whole != value || precision > static_cast<int>(kMostPrecision)) return nullptr;
    char digits[kFieldRoom];
    std::memset(digits, '0', sizeof digits);  // the zeros after the last digit
    char* digits_end = std::to_chars(digits, digits + sizeof digits, whole < 0 ? -whole : whole).ptr;
    auto exponent = static_cast<int>(digits_end - digits) - 1;
    if (exponent > precision) return nullptr;
    if (whole < 0) *text++ = '-';
    text[0] = digits[0];
    text[1] = '.';
    std::memcpy(text + 2, digits + 1, kMostPrecision);
    text += 2 + precision;
    text[0] = 'e';
    text[1] = '+';
    text[2] = static_cast<char>('0' + exponent / kDecimalBase);
    text[3] = static_cast<char>('0' + exponent % kDecimalBase);
    return text + 4;
}

}  // namespace

char* format_integer(char* dst, std::int32_t value, std::size_t width) {
    Staging staging;
    char* end = std::to_chars(staging.text(), staging.text_end(), value).ptr;
    return staging.place(dst, static_cast<std::size_t>(end - staging.text()), width);
}

char* format_real(char* dst, double value, std::size_t width, int precision) {
    if (value == 0) value = 0;  // zero never carries a sign
    Staging staging;
    char* end = whole_number_scientific(staging.text(), value, precision);
    if (end == nullptr) {
        end = std::to_chars(staging.text(), staging.text_end(), value, std::chars_format::scientific, precision).ptr;
    }
    return staging.place(dst, static_cast<std::size_t>(end - staging.text()), width);
}

std::string integer_field(std::int32_t value) {
    char text[kFieldRoom];
    return std::string(text, format_integer(text, value));
}

std::string real_field(double value, std::size_t width, int precision) {
    char text[kFieldRoom];
    return std::string(text, format_real(text, value, width, precision));
}

char* Record::at(std::size_t column) { return bytes_.data() + (column - first_ + shift_); }

void Record::formatted(char* field, char* end, std::size_t width) {
    auto length = static_cast<std::size_t>(end - field);
    if (length <= width) return;
    // The blanks it was written over belong after it.
    bytes_.insert(static_cast<std::size_t>(end - bytes_.data()), length - width, ' ');
    shift_ += length - width;
    size_ += length - width;
}

void Record::text(std::size_t column, std::string_view text) { text.copy(at(column), text.size()); }

void Record::integer(std::size_t column, std::int32_t value, std::size_t width) {
    char* field = at(column);
    formatted(field, format_integer(field, value, width), width);
}

void Record::wide_real(std::size_t column, double value) {
    char* field = at(column);
    formatted(field, format_real(field, value, kWideRealWidth, kWideRealPrecision), kWideRealWidth);
}

void Record::narrow_real(std::size_t column, double value) {
    char* field = at(column);
    formatted(field, format_real(field, value, kNarrowRealWidth, kNarrowRealPrecision), kNarrowRealWidth);
}

namespace {

// The six columns of every value as integer_field writes them: digits
// right-aligned, the minus sign before the first. Filled at start-up by
// counting 0, 1, 2, ... up to 32768 in decimal, as an odometer does, each
// count giving the field of its value and of its negative.
ElevationFields make_elevation_fields() {
    ElevationFields table{};
    char digits[kIntegerWidth] = {' ', ' ', ' ', ' ', ' ', '0'};
    std::size_t first_digit = kIntegerWidth - 1;
    for (std::uint32_t count = 0; count <= kInt16Values / 2; ++count) {
        if (count < kInt16Values / 2) std::copy(digits, digits + kIntegerWidth, table[count].bytes);
        if (count > 0) {
            char* negative = table[kInt16Values - count].bytes;  // the 16 bits of -count
            std::copy(digits, digits + kIntegerWidth, negative);
            negative[first_digit - 1] = '-';
        }
        std::size_t at = kIntegerWidth - 1;
        while (digits[at] == '9') digits[at--] = '0';
        if (digits[at] == ' ') {
            digits[at] = '1';
            first_digit = at;
        } else {
            ++digits[at];
        }
    }
    return table;
}

}  // namespace

const ElevationFields kElevationFields = make_elevation_fields();

}  // namespace usgs
