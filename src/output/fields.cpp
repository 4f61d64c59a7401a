#include "output/fields.h"

#include <algorithm>
#include <charconv>

namespace usgs {

namespace {

constexpr int kDecimalBase = 10;

// The characters of a field right-aligned in width at dst, or the whole of
// them when they are longer.
char* right_aligned(char* dst, const char* text, const char* text_end, std::size_t width) {
    auto length = static_cast<std::size_t>(text_end - text);
    if (length < width) dst = fill_blanks(dst, width - length);
    return std::copy(text, text_end, dst);
}

// A whole number of no more digits than the mantissa has: its own digits
// with the point after the first and zeros after the last, exact, so no
// rounding is asked; at text, returning the end. Null for any other value.
// Every real of a profile, and most of the header's, is such a number;
// this is several times quicker than the general conversion.
char* whole_number_scientific(char* text, double value, int precision) {
    constexpr double kLimit = 2147483647.0;  // within a 32-bit integer
    if (!(value >= -kLimit && value <= kLimit)) return nullptr;
    auto whole = static_cast<std::int32_t>(value);
    if (whole != value) return nullptr;
    char digits[kFieldRoom];
    char* digits_end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    const char* first = digits;
    if (whole < 0) *text++ = *first++;
    auto exponent = static_cast<int>(digits_end - first) - 1;
    if (exponent > precision) return nullptr;
    *text++ = *first++;
    *text++ = '.';
    text = std::copy(first, static_cast<const char*>(digits_end), text);
    text = std::fill_n(text, precision - exponent, '0');
    *text++ = 'e';
    *text++ = '+';
    *text++ = static_cast<char>('0' + exponent / kDecimalBase);
    *text++ = static_cast<char>('0' + exponent % kDecimalBase);
    return text;
}

}  // namespace

char* format_integer(char* dst, std::int32_t value, std::size_t width) {
    char text[kFieldRoom];
    char* end = std::to_chars(text, text + sizeof text, value).ptr;
    return right_aligned(dst, text, end, width);
}

char* format_real(char* dst, double value, std::size_t width, int precision) {
    if (value == 0) value = 0;  // zero never carries a sign
    char text[kFieldRoom];
    char* end = whole_number_scientific(text, value, precision);
    if (end == nullptr) {
        end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision).ptr;
    }
    return right_aligned(dst, text, end, width);
}

std::string integer_field(std::int32_t value) {
    char text[kFieldRoom];
    return std::string(text, format_integer(text, value));
}

std::string real_field(double value, std::size_t width, int precision) {
    char text[kFieldRoom];
    return std::string(text, format_real(text, value, width, precision));
}

void Record::put(std::size_t column, std::size_t width, std::string_view field) {
    std::size_t at = column - first_ + shift_;
    if (field.size() > width) {
        bytes_.insert(at + width, field.size() - width, ' ');
        shift_ += field.size() - width;
    }
    field.copy(bytes_.data() + at, field.size());
}

void Record::text(std::size_t column, std::string_view text) { put(column, text.size(), text); }

void Record::integer(std::size_t column, std::int32_t value, std::size_t width) {
    char field[kFieldRoom];
    put(column, width, std::string_view(field, format_integer(field, value, width)));
}

void Record::wide_real(std::size_t column, double value) {
    char field[kFieldRoom];
    put(column, kWideRealWidth, std::string_view(field, format_real(field, value, kWideRealWidth, kWideRealPrecision)));
}

void Record::narrow_real(std::size_t column, double value) {
    char field[kFieldRoom];
    put(column, kNarrowRealWidth,
        std::string_view(field, format_real(field, value, kNarrowRealWidth, kNarrowRealPrecision)));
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
