#include "output/fields.h"

#include <cstdio>

#include "platform/phase_times.h"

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

ElevationFields make_elevation_fields() {
    phase_times::Scope timed(phase_times::Phase::table);
    ElevationFields table{};
    for (std::size_t i = 0; i < kInt16Values; ++i) {
        std::string field = integer_field(static_cast<std::int32_t>(i) - 32768);
        field.copy(table.data() + i * kIntegerWidth, kIntegerWidth);
    }
    return table;
}

}  // namespace

const ElevationFields kElevationFields = make_elevation_fields();

}  // namespace usgs
