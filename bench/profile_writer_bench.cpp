// The Type B writer alone, on one core: profiles of the generator's
// terrain (voids at the start, middle and end of some columns), as the
// reader holds its file in memory, written to /dev/null, so that neither the disk nor the reader
// counts. The writer marks voids above 30000 in the grid as it goes, so
// the few columns that hold them are put back as they were before they are
// written again; the copy is timed with them, and is a small part of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "microdem_writer.h"
#include "output/profile_loops.h"
#include "support/conversion.h"
#include "support/large_grid.h"

namespace {

constexpr std::int16_t kColumns = 97;  // one column in 97 starts with voids

// range(0): rows; range(1): the loops' variant (profile_loops::Variant).
void ProfileWriter(benchmark::State& state) {
    auto variant = static_cast<profile_loops::Variant>(state.range(1));
    if (!profile_loops::supported(variant)) {
        state.SkipWithError("this processor does not run the variant");
        return;
    }
    profile_loops::use(variant);
    auto rows = static_cast<std::int16_t>(state.range(0));
    microdem::Header header;  // 30 m apart
    header.columns = kColumns;
    header.rows = rows;
    const std::vector<std::uint8_t> file = testing_support::terrain_file(header);
    // Converted once, the converter holds the grid as read.
    testing_support::Conversion converted =
        testing_support::convert(file, testing_support::ConvertOptions().reading_only());
    brunavel& c = *converted.converter;
    microdem::Terrain terrain(rows);
    std::vector<std::vector<std::int16_t>> pristine(kColumns);
    std::vector<bool> marked(kColumns);  // holds voids above 30000, which the writer marks
    std::size_t written = 0;             // output bytes
    for (int i = 0; i < kColumns; ++i) {
        for (int j = 0; j < rows; ++j) {
            std::int16_t value = terrain.at(i, j);
            pristine[static_cast<std::size_t>(i)].push_back(value);
            if (value > 30000) marked[static_cast<std::size_t>(i)] = true;
        }
    }
    if (!c.outfile1.open("/dev/null")) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    std::int16_t column = 1;
    for (auto _ : state) {
        auto at = static_cast<std::size_t>(column - 1);
        if (marked[at]) std::copy(pristine[at].begin(), pristine[at].end(), c.raw_array[at]);
        std::uint64_t before = c.outfile1.bytes_written();
        c.WriteTypeBRecord(column, rows, 500010.0f, 3999990.0f);
        written += c.outfile1.bytes_written() - before;
        column = static_cast<std::int16_t>(column % kColumns + 1);
    }
    c.outfile1.close();
    profile_loops::use(profile_loops::best());
    state.SetBytesProcessed(static_cast<std::int64_t>(written));
    state.counters["elevations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * rows), benchmark::Counter::kIsRate);
}

}  // namespace

// Variant 0 the portable loops, 1 those for x86-64-v3.
BENCHMARK(ProfileWriter)->ArgNames({"rows", "loops"})->ArgsProduct({{1000, 10000, 32767}, {0, 1}});

BENCHMARK_MAIN();
