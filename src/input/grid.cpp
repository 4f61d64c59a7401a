// The elevation grid: a table of column pointers, each column one run of
// elevations, so that a profile is read and written by walking one array.
// The columns lie one after the other in a single block, which the system
// gives in one call, faulted in ahead of the read, and takes back in one
// call. A count of zero or less makes a table without entries, or columns
// without elements.

#include <cstring>
#include <new>
#include <string>

#include "brunavel.h"
#include "phase_times.h"
#include "platform/grid_block.h"

namespace {

// A block starts with its size in bytes, padded to a cache line; the first
// column follows, and the table's first entry points to it.
constexpr std::size_t kBlockHeader = 64;
static_assert(kBlockHeader >= sizeof(std::size_t));

std::size_t count_or_zero(std::int16_t count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// All entries or none: when the block cannot be had the table is left as
// it was; the caller sees it.
template <typename T>
void allocate_columns(T** table, std::int16_t entries, std::int16_t values_each) {
    std::size_t columns = count_or_zero(entries);
    if (columns == 0) return;
    std::size_t each = count_or_zero(values_each);
    std::size_t bytes = kBlockHeader + columns * each * sizeof(T);
    auto* block = static_cast<char*>(grid_block::obtain(bytes));
    if (block == nullptr) return;
    std::memcpy(block, &bytes, sizeof bytes);
    T* first = reinterpret_cast<T*>(block + kBlockHeader);
    for (std::size_t i = 0; i < columns; ++i) table[i] = first + i * each;
}

template <typename T>
void release_columns(T** table, std::int16_t entries) {
    if (count_or_zero(entries) > 0 && table[0] != nullptr) {
        char* block = reinterpret_cast<char*>(table[0]) - kBlockHeader;
        std::size_t bytes = 0;
        std::memcpy(&bytes, block, sizeof bytes);
        grid_block::release(block, bytes);
    }
    delete[] table;
}

}  // namespace

void brunavel::allocate(std::int16_t** tempArray, std::int16_t rows, std::int16_t columns) {
    allocate_columns(tempArray, rows, columns);
}

void brunavel::de_allocate(std::int16_t** tempArray, std::int16_t rows) { release_columns(tempArray, rows); }

void brunavel::allocate2(std::uint16_t** tempArray, std::int16_t rows, std::int16_t columns) {
    allocate_columns(tempArray, rows, columns);
}

void brunavel::de_allocate2(std::uint16_t** tempArray, std::int16_t rows) { release_columns(tempArray, rows); }

void brunavel::setup_array(std::int16_t columns, std::int16_t ints_per_column) {
    phase_times::Scope timed(phase_times::Phase::grid);
    std::size_t entries = count_or_zero(columns);
    // Value-initialised, so that the entries stay null when allocate fails.
    raw_array = new (std::nothrow) std::int16_t*[entries]();
    bool complete = raw_array != nullptr;
    if (complete) {
        allocate(raw_array, columns, ints_per_column);
        for (std::size_t i = 0; i < entries && complete; ++i) complete = raw_array[i] != nullptr;
    }
    if (complete) return;

    if (raw_array != nullptr) de_allocate(raw_array, columns);
    raw_array = nullptr;
    std::size_t bytes =
        entries * count_or_zero(ints_per_column) * sizeof(std::int16_t) + entries * sizeof(std::int16_t*);
    StopRun(("brunavel: cannot allocate memory for the elevation grid: " + std::to_string(columns) + " columns of " +
             std::to_string(ints_per_column) + " elevations (" + std::to_string(bytes) +
             " bytes); nothing was converted\n"));
}
