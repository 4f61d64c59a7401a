#include "output/fields.h"

#include <cstdio>

namespace usgs {

namespace {

std::array<char, kInt16Values * kIntegerWidth + kElevationSlack> make_elevation_fields() {
    std::array<char, kInt16Values * kIntegerWidth + kElevationSlack> table{};
    for (std::size_t i = 0; i < kInt16Values; ++i) {
        int value = static_cast<int>(i) - 32768;
        unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
        char* field = table.data() + i * kIntegerWidth;
        std::size_t pos = kIntegerWidth;
        do {
            field[--pos] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) field[--pos] = '-';
        while (pos > 0) field[--pos] = ' ';
    }
    return table;
}

}  // namespace

const std::array<char, kInt16Values * kIntegerWidth + kElevationSlack> kElevationFields = make_elevation_fields();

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

}  // namespace usgs
