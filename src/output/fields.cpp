#include "output/fields.h"

#include <cstdio>

namespace usgs {

std::string integer_field(std::int32_t value) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%*d", static_cast<int>(kIntegerWidth), static_cast<int>(value));
    return std::string(text, static_cast<std::size_t>(n));
}

std::string real_field(double value, std::size_t width, int precision) {
    if (value == 0) value = 0;  // zero never carries a sign
    char text[64];
    int n = std::snprintf(text, sizeof text, "%*.*e", static_cast<int>(width), precision, value);
    return std::string(text, static_cast<std::size_t>(n));
}

void put_integer(OutputFile& out, std::int32_t value) { out.write(integer_field(value)); }

namespace {

constexpr int kDecimalBase = 10;

// The six columns of every value as integer_field writes them: digits
// right-aligned, the minus sign before the first. Built by the compiler,
// so the program starts with the table in its read-only data.
constexpr ElevationFields make_elevation_fields() {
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

constexpr ElevationFields kElevationFields = make_elevation_fields();

}  // namespace usgs
