// The elevation grid: a table of column pointers, each column one block of
// elevations, so that a profile is read and written by walking one array.
// A count of zero or less makes a table without entries, or columns
// without elements.

#include <new>
#include <string>

#include "brunavel.h"
#include "platform/phase_times.h"

namespace {

std::size_t count_or_zero(std::int16_t count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

template <typename T>
void allocate_columns(T** table, std::int16_t entries, std::int16_t values_each) {
    for (std::size_t i = 0; i < count_or_zero(entries); ++i) {
        table[i] = new (std::nothrow) T[count_or_zero(values_each)];
        if (table[i] == nullptr) return;  // the rest stay null; the caller sees it
    }
}

template <typename T>
void release_columns(T** table, std::int16_t entries) {
    for (std::size_t i = 0; i < count_or_zero(entries); ++i) delete[] table[i];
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
    // Value-initialised, so that entries not reached by a failed allocate stay null.
    raw_array = new (std::nothrow) std::int16_t*[entries]();
    bool complete = raw_array != nullptr;
    if (complete) {
        allocate(raw_array, columns, ints_per_column);
        for (std::size_t i = 0; i < entries && complete; ++i) complete = raw_array[i] != nullptr;
    }
    if (complete) return;

    if (raw_array != nullptr) de_allocate(raw_array, columns);
    raw_array = nullptr;
    std::size_t bytes = entries * count_or_zero(ints_per_column) * sizeof(std::int16_t) + entries * sizeof(std::int16_t*);
    StopRun(("brunavel: cannot allocate memory for the elevation grid: " + std::to_string(columns) +
             " columns of " + std::to_string(ints_per_column) + " elevations (" + std::to_string(bytes) +
             " bytes); nothing was converted\n"));
}
