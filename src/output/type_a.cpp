// The Type A record, the file header: 1022 columns and a record end. Most
// of it is fixed codes and blanks; the MicroDem header supplies the zone,
// the origin, the spacings, the counts, the elevation range and the datum.
//
// Each field is put at its first column, one line a field, with the number
// of its data element in the USGS layout; elements not named are blank.
// WriteTypeAHeader writes elements 1 to 8, WriteTypeABody the rest.

#include <cstdio>
#include <string>
#include <string_view>

#include "brunavel.h"
#include "output/fields.h"

namespace {

constexpr std::string_view kDescription = "MicroDem to USGS DEM Conversion by brunavel";
constexpr std::size_t kProjectionParameters = 15;
constexpr std::size_t kHeaderLast = 540;  // the last column WriteTypeAHeader writes
constexpr std::size_t kCodeWidth = 2;     // the datum codes, elements 25 and 26

// Codes of the USGS layout.
constexpr int kLevel1 = 1;
constexpr int kRegularPattern = 1;
constexpr int kUtm = 1;
constexpr int kMetres = 2;
constexpr int kSides = 4;
constexpr int kAccuracyUnknown = 0;
constexpr int kNad27 = 1;
constexpr int kNad83 = 4;
constexpr int kVerticalDatum = 4;  // no code of the standard's; see element 25 below
constexpr char kNad27Mark = 'C';   // the fifth datum byte of a NAD 27 grid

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
    usgs::Record a(1, kHeaderLast);
    a.text(1, kDescription);          // 1 file name and descriptive text, 1-144; the rest of it blank
    a.integer(145, kLevel1);          // 2 DEM level code
    a.integer(151, kRegularPattern);  // 3 elevation pattern: regular
    a.integer(157, kUtm);             // 4 ground planimetric reference system
    a.integer(163, utm_zone);         // 5 zone, as the MicroDem header gives it
    for (std::size_t i = 0; i < kProjectionParameters; ++i) {
        a.wide_real(169 + i * usgs::kWideRealWidth, 0.0);  // 6 map projection parameters: none for UTM
    }
    a.integer(529, kMetres);  // 7 unit of the ground coordinates
    a.integer(535, kMetres);  // 8 unit of the elevations
    a.write_to(headerFile);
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
    // The header's range is in the unit's own steps; the profiles are not
    // divided. A convention of the files this converter has always written.
    auto min_quotient = static_cast<std::int16_t>(lowest / elevation_divider);
    auto max_quotient = static_cast<std::int16_t>(highest / elevation_divider);

    usgs::Record a(kHeaderLast + 1, usgs::kRecordBytes);
    a.integer(541, kSides);  // 9 sides of the polygon that bounds the grid
    // 10 corners, 547-738: south-west, north-west, north-east, south-east,
    // x before y. The console shows them in the same order, a pair a paragraph.
    struct Corner {
        std::string_view label;
        float value;
    };
    const Corner corners[] = {{"swx", sw_cornerx}, {"swy", sw_cornery}, {"nwx", nw_cornerx}, {"nwy", nw_cornery},
                              {"nex", ne_cornerx}, {"ney", ne_cornery}, {"sex", se_cornerx}, {"sey", se_cornery}};
    for (std::size_t i = 0; i < std::size(corners); ++i) a.wide_real(547 + i * usgs::kWideRealWidth, corners[i].value);
    a.wide_real(739, static_cast<float>(min_quotient));  // 11 minimum elevation, divided (above)
    a.wide_real(763, static_cast<float>(max_quotient));  // 11 maximum elevation, divided

    console.write("\n");
    for (std::size_t i = 0; i < std::size(corners); ++i) {
        bool pair_ends = i % 2 == 1;
        console.write(std::string(corners[i].label) + " is:  " + console_real(corners[i].value) +
                      (pair_ends ? "\n\n" : "\n"));
    }
    console.write("min_elevation is:  " + std::to_string(min_quotient) + "\n");
    console.write("max_elevation is:  " + std::to_string(max_quotient) + "\n\n");

    a.wide_real(787, 0.0);  // 12 angle of the grid's axes
    // 13 accuracy code: 0 says that no Type C record follows, yet one does,
    // all zeros. Kept: readers of these files take it as it is.
    a.integer(811, kAccuracyUnknown);
    a.narrow_real(817, static_cast<float>(x_spacing));  // 14 spatial resolution in x
    a.narrow_real(829, static_cast<float>(y_spacing));  // 14 in y
    a.narrow_real(841, 1.0);                            // 14 in z
    a.integer(853, 1);                                  // 15 rows of profiles
    a.integer(859, ncols);                              // 15 columns of profiles, one Type B record each
    // 25 vertical datum: 4 is none of the standard's codes (1 mean sea
    // level, 2 NGVD 29, 3 NAVD 88); every file of this converter says 4.
    a.integer(889, kVerticalDatum, kCodeWidth);
    a.integer(891, datum_bytes[4] == kNad27Mark ? kNad27 : kNad83, kCodeWidth);  // 26 horizontal datum
    a.record_end();
    a.write_to(outfile1);
}
