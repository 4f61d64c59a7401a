// The phase timers' totals, printed as the program ends (only in a build
// with BRUNAVEL_PHASE_TIMES).

#include "phase_times.h"

#ifdef BRUNAVEL_PHASE_TIMES
#include <array>
#include <cstdio>

namespace phase_times {

namespace {

constexpr const char* kNames[] = {"grid", "read", "read-calls", "profiles", "write-calls", "close"};
constexpr std::size_t kPhases = std::size(kNames);

// Printed when static objects are destroyed, after main has returned.
struct Totals {
    std::array<std::chrono::steady_clock::duration, kPhases> spent{};
    ~Totals() {
        std::fputs("phase-times", stderr);
        for (std::size_t i = 0; i < kPhases; ++i) {
            std::fprintf(stderr, " %s=%.2f", kNames[i], std::chrono::duration<double, std::milli>(spent[i]).count());
        }
        std::fputc('\n', stderr);
    }
};

Totals& totals() {
    static Totals instance;  // made on first use, so before any static object that times itself
    return instance;
}

}  // namespace

void add(Phase phase, std::chrono::steady_clock::duration spent) {
    totals().spent[static_cast<std::size_t>(phase)] += spent;
}

}  // namespace phase_times
#endif
