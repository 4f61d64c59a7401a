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
#include <cstring>
#include <string_view>

#include "brunavel.h"
#include "phase_times.h"
#include "output/fields.h"
#include "output/profile_loops.h"

// Where the compiler can build the loops for x86-64-v3 beside the
// portable ones and the processor can be asked for its level (GCC; clang
// builds, for fuzzing, take the portable loops).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BRUNAVEL_X86_64_V3 1
#define BRUNAVEL_FOR_X86_64_V3 __attribute__((target("arch=x86-64-v3")))
#else
#define BRUNAVEL_X86_64_V3 0
#endif

namespace {

constexpr std::int16_t kVoidThreshold = 30000;  // values above it are voids
constexpr std::int16_t kUsgsVoid = -32767;      // a void between two elevations, as written
constexpr std::int16_t kNoMinimum = 32767;
// The maximum is taken from values below 9000 and starts at 0, so it never
// falls below 0: conventions of the files this converter has always
// written, which readers of them rely on; kept on purpose, not a slip.
constexpr std::int16_t kMaximumBound = 9000;

constexpr std::size_t kFirstBlockValues = 146;    // columns 145-1020 of the first block
constexpr std::size_t kLaterBlockValues = 170;    // columns 1-1020 of every later block
constexpr std::size_t kBlockFiller = 2;           // columns 1021-1022; the record end follows
constexpr std::size_t kHeaderColumns = 144;       // the nine fields of columns 1-144
constexpr std::string_view kBlockEnd = "  \r\n";  // the filler and the record end
static_assert(kHeaderColumns + kFirstBlockValues * usgs::kIntegerWidth + kBlockFiller == usgs::kRecordColumns);
static_assert(kLaterBlockValues * usgs::kIntegerWidth + kBlockFiller == usgs::kRecordColumns);
static_assert(kBlockEnd.size() == kBlockFiller + usgs::kRecordEnd.size());

// What a pass over a column finds: the elevations to write, from first to
// before past_last, their minimum and maximum, and whether voids lie
// between them.
struct ColumnScan {
    std::size_t first = 0;
    std::size_t past_last = 0;
    int min = kNoMinimum;
    int max = 0;
    bool voids_between = false;
};

// Whether this processor's baseline has vector lanes of 16 bits, which
// GCC runs the column's scan on.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__ALTIVEC__)
constexpr bool kVectorLanes = true;
#else
constexpr bool kVectorLanes = false;
#endif

// A choice between two 16-bit values. With vector lanes, made through a
// mask of all bits or none: GCC runs that on whole vectors, where it turns
// a conditional expression on 16-bit values into a branch. Without them
// the conditional expression is the quicker (the scan 1.6 times on i386,
// 1.8 times on s390x under qemu).
inline std::int16_t choose(bool condition, std::int16_t if_true, std::int16_t if_false) {
    if constexpr (kVectorLanes) {
        auto mask = static_cast<std::int16_t>(-static_cast<int>(condition));
        return static_cast<std::int16_t>((if_true & mask) | (if_false & ~mask));
    } else {
        return condition ? if_true : if_false;
    }
}

// The loops themselves, inlined into each compiled path.
[[gnu::always_inline]] inline ColumnScan scan_column_body(std::int16_t* column, std::size_t count) {
    // One pass in 16-bit lanes that only reads: the minimum skips voids;
    // the maximum is taken below its bound and never falls below 0 (the
    // file's conventions, kept: see kMaximumBound); voids are counted, and
    // those above the threshold apart. Each count is no more than count,
    // which 16 bits hold.
    std::int16_t min = kNoMinimum;
    std::int16_t max = 0;
    std::int16_t voids = 0;
    std::int16_t above = 0;
    for (std::size_t j = 0; j < count; ++j) {
        std::int16_t value = column[j];
        bool is_above = value > kVoidThreshold;
        bool is_void = is_above | (value == brunavel::kVoidElevation);
        min = std::min(min, choose(is_void, kNoMinimum, value));
        max = std::max(max, choose(value < kMaximumBound, value, 0));
        voids = static_cast<std::int16_t>(voids + is_void);
        above = static_cast<std::int16_t>(above + is_above);
    }
    // Voids above the threshold become the grid's own void value, in place;
    // a column without them is left as it is, not written again.
    if (above != 0) {
        for (std::size_t j = 0; j < count; ++j) {
            column[j] = choose(column[j] > kVoidThreshold, brunavel::kVoidElevation, column[j]);
        }
    }
    ColumnScan scan;
    scan.min = min;
    scan.max = max;
    while (scan.first < count && column[scan.first] == brunavel::kVoidElevation) ++scan.first;
    scan.past_last = count;
    while (scan.past_last > scan.first && column[scan.past_last - 1] == brunavel::kVoidElevation) --scan.past_last;
    std::size_t at_ends = scan.first + (count - scan.past_last);
    scan.voids_between = static_cast<std::size_t>(voids) != at_ends;
    return scan;
}

// The fields of n values from values on, at p; returns their end. Eight
// at a time, each an 8-byte copy that the next one overlaps. Where voids
// lie between the elevations, each is written as the USGS void.
template <bool kVoidsBetween>
[[gnu::always_inline]] inline char* format_values(char* p, const std::int16_t* values, std::size_t n) {
    auto written_as = [](std::int16_t value) {
        return kVoidsBetween && value == brunavel::kVoidElevation ? kUsgsVoid : value;
    };
    constexpr std::size_t kStep = 8;
    for (std::size_t steps = n / kStep; steps > 0; --steps, values += kStep) {
        for (std::size_t k = 0; k < kStep; ++k) p = usgs::format_elevation(p, written_as(values[k]));
    }
    for (std::size_t k = 0; k < n % kStep; ++k) p = usgs::format_elevation(p, written_as(values[k]));
    return p;
}

// The elevations from next on, in blocks from column 145 of the first
// block to the end of the last; returns the end.
template <bool kVoidsBetween>
[[gnu::always_inline]] inline char* format_blocks_of(char* p, const std::int16_t* next, std::size_t left) {
    std::size_t places = kFirstBlockValues;
    do {
        std::size_t take = std::min(places, left);
        p = format_values<kVoidsBetween>(p, next, take);
        if (take < places) p = usgs::fill_blanks(p, (places - take) * usgs::kIntegerWidth);
        std::memcpy(p, kBlockEnd.data(), kBlockEnd.size());
        p += kBlockEnd.size();
        next += take;
        left -= take;
        places = kLaterBlockValues;
    } while (left > 0);
    return p;
}

[[gnu::always_inline]] inline char* format_blocks_body(char* p, const std::int16_t* next, std::size_t left,
                                                       bool voids_between) {
    return voids_between ? format_blocks_of<true>(p, next, left) : format_blocks_of<false>(p, next, left);
}

ColumnScan scan_column_portable(std::int16_t* column, std::size_t count) { return scan_column_body(column, count); }
char* format_blocks_portable(char* p, const std::int16_t* next, std::size_t left, bool voids_between) {
    return format_blocks_body(p, next, left, voids_between);
}

#if BRUNAVEL_X86_64_V3
BRUNAVEL_FOR_X86_64_V3 ColumnScan scan_column_v3(std::int16_t* column, std::size_t count) {
    return scan_column_body(column, count);
}
BRUNAVEL_FOR_X86_64_V3 char* format_blocks_v3(char* p, const std::int16_t* next, std::size_t left, bool voids_between) {
    return format_blocks_body(p, next, left, voids_between);
}
#endif

struct Loops {
    ColumnScan (*scan_column)(std::int16_t*, std::size_t);
    char* (*format_blocks)(char*, const std::int16_t*, std::size_t, bool);
};

Loops loops_of(profile_loops::Variant variant) {
#if BRUNAVEL_X86_64_V3
    if (variant == profile_loops::Variant::x86_64_v3) return {scan_column_v3, format_blocks_v3};
#else
    (void)variant;
#endif
    return {scan_column_portable, format_blocks_portable};
}

Loops& current_loops() {
    static Loops loops = loops_of(profile_loops::best());
    return loops;
}

}  // namespace

namespace profile_loops {

bool supported(Variant variant) {
    if (variant == Variant::portable) return true;
#if BRUNAVEL_X86_64_V3
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3");
#else
    return false;
#endif
}

Variant best() { return supported(Variant::x86_64_v3) ? Variant::x86_64_v3 : Variant::portable; }

void use(Variant variant) { current_loops() = loops_of(variant); }

}  // namespace profile_loops

void brunavel::WriteTypeBRecord(std::int16_t profile_number, std::int16_t elevation_count, float profile_x,
                                float profile_y) {
    phase_times::Scope timed(phase_times::Phase::profiles);
    const Loops& loops = current_loops();
    std::int16_t* column = raw_array[profile_number - 1];
    std::size_t count = elevation_count > 0 ? static_cast<std::size_t>(elevation_count) : 0;

    ColumnScan scan = loops.scan_column(column, count);
    std::size_t first = scan.first;
    std::size_t written = scan.past_last - first;
    // Each void left out at the start moves the first elevation north by one
    // spacing. The sum of the origin and whole spacings is exact in double
    // precision and rounded once.
    float first_y = written == 0
                        ? profile_y
                        : static_cast<float>(static_cast<double>(profile_y) + static_cast<double>(first) * y_spacing);

    // The header, one line a field with the number of its USGS data element.
    usgs::Record header(1, kHeaderColumns);
    header.integer(1, 1);                                    // 1 row of the profile
    header.integer(7, profile_number);                       // 1 column of the profile
    header.integer(13, static_cast<std::int32_t>(written));  // 2 m, elevations in the profile
    header.integer(19, 1);                                   // 2 n, columns in the profile
    header.wide_real(25, profile_x);                         // 3 x of the first elevation
    header.wide_real(49, first_y);                           // 3 y of the first elevation
    header.wide_real(73, 0.0);                               // 4 elevation of the local datum
    header.wide_real(97, scan.min);                          // 5 minimum, voids left out
    header.wide_real(121, scan.max);                         // 5 maximum, by the rule of kMaximumBound
    header.write_to(outfile1);

    // 145-1024 of the first block, then every later block.
    std::size_t later_blocks =
        written > kFirstBlockValues ? (written - kFirstBlockValues + kLaterBlockValues - 1) / kLaterBlockValues : 0;
    std::size_t size = (kFirstBlockValues + later_blocks * kLaterBlockValues) * usgs::kIntegerWidth +
                       (1 + later_blocks) * (kBlockFiller + usgs::kRecordEnd.size());
    char* p = outfile1.reserve(size + usgs::kElevationSlack);
    if (p == nullptr) return;  // no memory for the room: the output has failed
    loops.format_blocks(p, column + first, written, scan.voids_between);
    outfile1.commit(size);
}
