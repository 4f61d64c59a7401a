#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"

// Where the progress line is drawn: a row of standard error, as its
// caller knows it.
struct ProgressRow {
    bool is_terminal = false;                       // a pipe or a file never gets the line
    std::function<int()> columns;                   // the terminal's width at each redraw; 0 when not known
    std::function<void(std::string_view)> rewrite;  // the row's text replaced, the rest of the row erased
};

// Standard error of the console, as the run draws on it.
ProgressRow error_row(Console& console);

// How far the writing of the profiles has got, as one line on standard
// error, when that is a terminal and the writing takes longer than half a
// second: profiles written out of all, the percentage, the megabytes
// written and an estimate of the time left. It is redrawn at most ten
// times a second over its own row and erased at the end, so that the
// screen then holds what it would have held without it. It is never wider
// than the terminal, as wide as it is at each redraw: the line is
// shortened, never wrapped. A pipe or a file never gets it.
class Progress {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // now tells the time; tests give a clock of their own, and a row.
    Progress(ProgressRow row, std::int64_t profiles, Now now = Clock::now);
    Progress(Console& console, std::int64_t profiles, Now now = Clock::now)
        : Progress(error_row(console), profiles, std::move(now)) {}
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Cheap enough to call after every profile.
    void update(std::int64_t profiles_done, std::uint64_t bytes_written) {
        if (watching_) update_slowly(profiles_done, bytes_written);
    }
    void finish();

private:
    void update_slowly(std::int64_t profiles_done, std::uint64_t bytes_written);

    ProgressRow row_;
    std::int64_t profiles_;
    Now now_;
    bool watching_;       // a terminal gets the line, until it is finished
    bool shown_ = false;  // the line is on the screen
    Clock::time_point start_;
    Clock::time_point next_draw_;
};

// The line itself, e.g. "writing profiles: 1200 of 20000 (6%), 150 MB, about 4 s left".
std::string progress_line(std::int64_t done, std::int64_t all, std::uint64_t bytes, double seconds_left);

// The same, in at most columns characters (no limit for 0): the estimate,
// the megabytes and the words go first, and only then is it cut.
std::string fitted_progress_line(std::int64_t done, std::int64_t all, std::uint64_t bytes, double seconds_left,
                                 std::size_t columns);
