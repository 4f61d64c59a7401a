#include "output/fields.h"

#include <algorithm>
#include <charconv>

namespace usgs {

namespace {

// The characters of a field right-aligned in width at dst, or the whole of
// them when they are longer.
char* right_aligned(char* dst, const char* text, const char* text_end, std::size_t width) {
    auto length = static_cast<std::size_t>(text_end - text);
    if (length < width) dst = fill_blanks(dst, width - length);
    return std::copy(text, text_end, dst);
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
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision).ptr;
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

constexpr int kDecimalBase = 10;

// The six columns of every value as integer_field writes them: digits
// right-aligned, the minus sign before the first. Filled at start-up, in
// well under a millisecond: simpler than making the compiler build it.
ElevationFields make_elevation_fields() {
    ElevationFields table{};
    for (std::size_t i = 0; i < kInt16Values; ++i) {
        int value = static_cast<int>(i) - static_cast<int>(kInt16Values / 2);
        int magnitude = value < 0 ? -value : value;
        std::size_t end = i * kIntegerWidth;
        std::size_t at = end + kIntegerWidth;
        do {
            table[--at] = static_cast<char>('0' + magnitude % kDecimalBase);
            magnitude /= kDecimalBase;
        } while (magnitude > 0);
        if (value < 0) table[--at] = '-';
        while (at > end) table[--at] = ' ';
    }
    return table;
}

}  // namespace

const ElevationFields kElevationFields = make_elevation_fields();

}  // namespace usgs
