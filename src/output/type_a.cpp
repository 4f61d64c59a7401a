// The Type A record, the file header: 1022 columns and a record end. Most
// of it is fixed codes and blanks; the MicroDem header supplies the zone,
// the origin, the spacings, the counts, the elevation range and the datum.

#include <cstdio>
#include <string>
#include <string_view>

#include "brunavel.h"
#include "output/fields.h"

namespace {

constexpr int kProjectionParameters = 15;
constexpr std::size_t kBlanksBeforeDatum = 16;  // columns 865-880
constexpr std::size_t kDatumEnd = 896;          // last column of the datum text
// Columns 881-896: vertical datum 4, then horizontal datum 1 (NAD 27) or 4 (NAD 83).
constexpr std::string_view kDatumNad27 = "         4 1    ";
constexpr std::string_view kDatumNad83 = "         4 4    ";
constexpr char kNad27Mark = 'C';  // the fifth datum byte of a NAD 27 grid

template <std::size_t N>
void set_text(char (&buffer)[N], std::string_view text) {
    std::size_t n = text.copy(buffer, N - 1);
    buffer[n] = '\0';
}

// The console shows reals in general notation with six significant digits.
std::string console_real(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The outer grid node on one side: (count - 1) spacings from the origin,
// rounded once to single precision. A side with no nodes has no extent.
float far_corner(std::int16_t spacing, std::int16_t count, float origin) {
    int steps = count > 0 ? count - 1 : 0;
    return static_cast<float>(static_cast<double>(spacing) * steps + static_cast<double>(origin));
}

}  // namespace

void brunavel::WriteTypeAHeader(OutputFile& headerFile) {
    DEM_Header Header;
    set_text(Header.description, "MicroDem to USGS DEM Conversion by brunavel                                     ");
    set_text(Header.blanks1, "                                                                     1     1    ");
    set_text(Header.L0000A0, " 1");
    set_text(Header.L000210, "     2     2    ");

    usgs::put_text(headerFile, Header.description);  // 1-80 name and description
    usgs::put_text(headerFile, Header.blanks1);      // 81-144 blank; 145-150 level code 1; 151-156 pattern 1 (regular)
    usgs::put_text(headerFile, Header.L0000A0);      // 157-162 reference system 1 (UTM)
    usgs::put_integer(headerFile, utm_zone);         // 163-168 zone
    for (int i = 0; i < kProjectionParameters; ++i) {
        usgs::put_wide_real(headerFile, 0.0);  // 169-528 projection parameters, all zero
    }
    usgs::put_text(headerFile, Header.L000210);  // 529-534 ground unit 2 (metres); 535-540 elevation unit 2; 541-544
}

void brunavel::WriteTypeABody(std::int16_t nrows, std::int16_t ncols, float origin_x, float origin_y,
                              std::int16_t lowest, std::int16_t highest, const char* datum_bytes) {
    float sw_cornerx = origin_x;
    float sw_cornery = origin_y;
    float nw_cornerx = origin_x;
    float nw_cornery = far_corner(y_spacing, nrows, origin_y);
    float ne_cornerx = far_corner(x_spacing, ncols, origin_x);
    float ne_cornery = far_corner(y_spacing, nrows, origin_y);
    float se_cornerx = far_corner(x_spacing, ncols, origin_x);
    float se_cornery = origin_y;

    // 541-546 sides of the coverage polygon: 4
    usgs::put_char(outfile1, ' ');
    usgs::put_char(outfile1, '4');
    // 547-738 corners: south-west, north-west, north-east, south-east; x
    // before y. The console shows them in the same order, a pair a paragraph.
    struct Corner {
        std::string_view label;
        float value;
    };
    const Corner corners[] = {{"swx", sw_cornerx}, {"swy", sw_cornery}, {"nwx", nw_cornerx}, {"nwy", nw_cornery},
                              {"nex", ne_cornerx}, {"ney", ne_cornery}, {"sex", se_cornerx}, {"sey", se_cornery}};
    for (const Corner& corner : corners) usgs::put_wide_real(outfile1, corner.value);
    std::int16_t min_quotient = static_cast<std::int16_t>(lowest / elevation_divider);
    std::int16_t max_quotient = static_cast<std::int16_t>(highest / elevation_divider);
    usgs::put_wide_real(outfile1, static_cast<float>(min_quotient));  // 739-762 minimum elevation
    usgs::put_wide_real(outfile1, static_cast<float>(max_quotient));  // 763-786 maximum elevation

    console.write("\n");
    for (std::size_t i = 0; i < std::size(corners); ++i) {
        bool pair_ends = i % 2 == 1;
        console.write(std::string(corners[i].label) + " is:  " + console_real(corners[i].value) +
                      (pair_ends ? "\n\n" : "\n"));
    }
    console.write("min_elevation is:  " + std::to_string(min_quotient) + "\n");
    console.write("max_elevation is:  " + std::to_string(max_quotient) + "\n\n");

    usgs::put_wide_real(outfile1, 0.0);                                                  // 787-810 rotation angle
    usgs::put_integer(outfile1, 0);                                                      // 811-816 accuracy code
    usgs::put_narrow_real(outfile1, static_cast<float>(x_spacing));                      // 817-828 resolution in x
    usgs::put_narrow_real(outfile1, static_cast<float>(y_spacing));                      // 829-840 resolution in y
    usgs::put_narrow_real(outfile1, 1.0);                                                // 841-852 resolution in z
    usgs::put_integer(outfile1, 1);                                                      // 853-858 rows of profiles
    usgs::put_integer(outfile1, ncols);                                                  // 859-864 columns of profiles
    usgs::put_blanks(outfile1, kBlanksBeforeDatum);                                      // 865-880
    usgs::put_text(outfile1, datum_bytes[4] == kNad27Mark ? kDatumNad27 : kDatumNad83);  // 881-896
    usgs::put_blanks(outfile1, usgs::kRecordColumns - kDatumEnd);                        // 897-1022
    usgs::put_record_end(outfile1);                                                      // 1023-1024
}
