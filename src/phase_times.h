#pragma once

// Where a run's time goes, for the benchmarks: a build configured with
// -DBRUNAVEL_PHASE_TIMES=ON sums the time spent in each phase below and
// prints one line on standard error as the program ends:
//   phase-times grid=<ms> read=<ms> read-calls=<ms> profiles=<ms> write-calls=<ms> close=<ms>
// read-calls is within read, write-calls mostly within profiles. In every
// other build a Scope is empty and costs nothing. It sits beside brunavel.h,
// in neither src/input nor src/output, because both time their phases
// with it.

#ifdef BRUNAVEL_PHASE_TIMES
#include <chrono>
#endif

namespace phase_times {

enum class Phase {
    grid,         // making the grid
    read,         // filling the grid from the input
    read_calls,   // the input's read system calls
    profiles,     // the Type B records, with the writes they cause
    write_calls,  // the output's write system calls
    close,        // closing the output
};

#ifdef BRUNAVEL_PHASE_TIMES
void add(Phase phase, std::chrono::steady_clock::duration spent);

class Scope {
public:
    explicit Scope(Phase phase) : phase_(phase), start_(std::chrono::steady_clock::now()) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope() { add(phase_, std::chrono::steady_clock::now() - start_); }

private:
    Phase phase_;
    std::chrono::steady_clock::time_point start_;
};
#else
class Scope {
public:
    explicit Scope(Phase) {}
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
#endif

}  // namespace phase_times
