// The Type B record: one profile, that is one grid column, laid out in
// 1024-byte blocks: columns 1-1020 of fields, two blanks of filler, then the
// record end. The first block holds the nine header fields and up to 146
// elevations, every later block up to 170; places left in the last block
// are groups of six blanks.
//
// Voids are values above 30000 or equal to -9999. Those before the first and
// after the last other value are left out (the profile then starts further
// north); those between are written as -32767, the USGS void value, so that
// every elevation keeps its place in the profile.

#include <algorithm>

#include "brunavel.h"
#include "output/fields.h"
#include "platform/phase_times.h"

namespace {

constexpr std::int16_t kVoidThreshold = 30000;  // values above it are voids
constexpr std::int16_t kUsgsVoid = -32767;      // a void between two elevations, as written
constexpr int kNoMinimum = 32767;
constexpr int kMaximumBound = 9000;    // the maximum is taken from values below it

constexpr std::size_t kFirstBlockValues = 146;  // columns 145-1020 of the first block
constexpr std::size_t kLaterBlockValues = 170;  // columns 1-1020 of every later block
constexpr std::size_t kBlockFiller = 2;         // columns 1021-1022; the record end follows
constexpr std::size_t kHeaderColumns = 144;   // the nine fields of columns 1-144
static_assert(kHeaderColumns + kFirstBlockValues * usgs::kIntegerWidth + kBlockFiller == usgs::kRecordColumns);
static_assert(kLaterBlockValues * usgs::kIntegerWidth + kBlockFiller == usgs::kRecordColumns);

}  // namespace

void brunavel::WriteTypeBRecord(std::int16_t profile_number, std::int16_t elevation_count, float profile_x,
                                float profile_y) {
    phase_times::Scope timed(phase_times::Phase::profiles);
    std::int16_t* column = raw_array[profile_number - 1];
    std::size_t count = elevation_count > 0 ? static_cast<std::size_t>(elevation_count) : 0;

    // Three passes, each simple enough to run on whole vectors. Voids above
    // the threshold become the grid's own void value, in place; the minimum
    // skips voids; the maximum is taken below its bound and never falls
    // below 0.
    for (std::size_t j = 0; j < count; ++j) {
        column[j] = column[j] > kVoidThreshold ? kVoidElevation : column[j];
    }
    int min = kNoMinimum;
    for (std::size_t j = 0; j < count; ++j) {
        int value = column[j];
        min = std::min(min, value == kVoidElevation ? kNoMinimum : value);
    }
    int max = 0;
    for (std::size_t j = 0; j < count; ++j) {
        int value = column[j];
        max = std::max(max, value < kMaximumBound ? value : 0);
    }
    std::size_t first = 0;
    while (first < count && column[first] == kVoidElevation) ++first;
    std::size_t past_last = count;
    while (past_last > first && column[past_last - 1] == kVoidElevation) --past_last;
    std::size_t written = past_last - first;
    // Each void left out at the start moves the first elevation north by one
    // spacing. The sum of the origin and whole spacings is exact in double
    // precision and rounded once.
    float first_y = written == 0 ? profile_y
                                 : static_cast<float>(static_cast<double>(profile_y) +
                                                      static_cast<double>(first) * y_spacing);

    usgs::put_integer(outfile1, 1);                                   // 1-6 row of the profile
    usgs::put_integer(outfile1, profile_number);                      // 7-12 column of the profile
    usgs::put_integer(outfile1, static_cast<std::int32_t>(written));  // 13-18 m, elevations in the profile
    usgs::put_integer(outfile1, 1);                                   // 19-24 n, columns in the profile
    usgs::put_wide_real(outfile1, profile_x);                         // 25-48 x of the first elevation
    usgs::put_wide_real(outfile1, first_y);                           // 49-72 y of the first elevation
    usgs::put_wide_real(outfile1, 0.0);                               // 73-96 elevation of the local datum
    usgs::put_wide_real(outfile1, min);                               // 97-120 minimum
    usgs::put_wide_real(outfile1, max);                               // 121-144 maximum

    // 145-1024 of the first block, then every later block.
    std::size_t later_blocks =
        written > kFirstBlockValues ? (written - kFirstBlockValues + kLaterBlockValues - 1) / kLaterBlockValues : 0;
    std::size_t size = (kFirstBlockValues + later_blocks * kLaterBlockValues) * usgs::kIntegerWidth +
                       (1 + later_blocks) * (kBlockFiller + usgs::kRecordEnd.size());
    char* p = outfile1.reserve(size + usgs::kElevationSlack);
    const std::int16_t* next = column + first;
    std::size_t left = written;
    std::size_t places = kFirstBlockValues;
    do {
        std::size_t take = std::min(places, left);
        for (const std::int16_t* end = next + take; next != end; ++next) {
            p = usgs::format_elevation(p, *next == kVoidElevation ? kUsgsVoid : *next);
        }
        p = usgs::fill_blanks(p, (places - take) * usgs::kIntegerWidth + kBlockFiller);
        p = usgs::fill_record_end(p);
        left -= take;
        places = kLaterBlockValues;
    } while (left > 0);
    outfile1.commit(size);
}
