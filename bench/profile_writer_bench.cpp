// The Type B writer alone, on one core: profiles of an in-memory grid
// written to /dev/null, so that neither the disk nor the reader counts.

#include <benchmark/benchmark.h>

#include <cmath>

#include "driver/brunavel.h"

namespace {

constexpr std::int16_t kColumns = 64;

void fill_terrain(brunavel& c, std::int16_t rows, bool voids) {
    c.number_columns = kColumns;
    c.setup_array(kColumns, rows);
    for (int i = 0; i < kColumns; ++i) {
        for (int j = 0; j < rows; ++j) {
            double hills = 400 * std::sin(i / 7.0) * std::cos(j / 53.0);
            c.raw_array[i][j] = static_cast<std::int16_t>(1200 + hills + (i * 31 + j * 17) % 7);
        }
        if (voids && rows > 20) {
            c.raw_array[i][0] = 32767;  // at the start
            c.raw_array[i][rows / 2] = -9999;  // in the middle
            c.raw_array[i][rows - 1] = 30001;  // at the end
        }
    }
}

void ProfileWriter(benchmark::State& state) {
    brunavel c{brunavel::Detached{}};
    auto rows = static_cast<std::int16_t>(state.range(0));
    fill_terrain(c, rows, state.range(1) != 0);
    c.y_spacing = 30;
    if (!c.outfile1.open("/dev/null")) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    std::int16_t column = 1;
    for (auto _ : state) {
        c.WriteTypeBRecord(column, rows, 500000.0f, 4000000.0f);
        column = static_cast<std::int16_t>(column % kColumns + 1);
    }
    c.outfile1.close();
    // Every profile of these grids has the same size.
    std::size_t written = rows - (state.range(1) != 0 ? 2 : 0);
    std::size_t blocks = written <= 146 ? 1 : 1 + (written - 146 + 169) / 170;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blocks * 1024));
    state.counters["elevations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * rows), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(ProfileWriter)->ArgNames({"rows", "voids"})->Args({10000, 0})->Args({10000, 1})->Args({32767, 1});

BENCHMARK_MAIN();
