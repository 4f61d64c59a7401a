#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/console.h"

// How far the writing of the profiles has got, as one line on standard
// error, when that is a terminal and the writing takes longer than half a
// second: profiles written out of all, the percentage, the megabytes
// written and an estimate of the time left. It is redrawn at most ten
// times a second and erased at the end, so that the screen then holds what
// it would have held without it. A pipe or a file never gets it.
class Progress {
public:
    Progress(Console& console, std::int64_t profiles);
    ~Progress() { finish(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Cheap enough to call after every profile.
    void update(std::int64_t profiles_done, std::uint64_t bytes_written) {
        if (watching_) update_slowly(profiles_done, bytes_written);
    }
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    void update_slowly(std::int64_t profiles_done, std::uint64_t bytes_written);

    Console& console_;
    std::int64_t profiles_;
    bool watching_;        // a terminal gets the line, until it is finished
    bool shown_ = false;   // the line is on the screen
    std::size_t width_ = 0;  // of the line last drawn
    Clock::time_point start_;
    Clock::time_point next_draw_;
};

// The line itself, e.g. "writing profiles: 1200 of 20000 (6%), 150 MB, about 4 s left".
std::string progress_line(std::int64_t done, std::int64_t all, std::uint64_t bytes, double seconds_left);
