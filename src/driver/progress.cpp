#include "driver/progress.h"

#include <cmath>

namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(Console& console, std::int64_t profiles)
    : console_(console), profiles_(profiles), watching_(console.error_is_terminal() && profiles > 0),
      start_(Clock::now()), next_draw_(start_ + kQuietStart) {}

void Progress::update_slowly(std::int64_t profiles_done, std::uint64_t bytes_written) {
    Clock::time_point now = Clock::now();
    if (now < next_draw_) return;
    next_draw_ = now + kRedrawInterval;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double left = profiles_done > 0 ? elapsed * static_cast<double>(profiles_ - profiles_done) / static_cast<double>(profiles_done) : -1;
    std::string line = progress_line(profiles_done, profiles_, bytes_written, left);
    std::size_t width = line.size();
    if (width < width_) line.append(width_ - width, ' ');  // over what is left of a longer line
    line.insert(0, 1, '\r');
    console_.error(line);
    width_ = width;
    shown_ = true;
    Console::error_line_open = 1;
}

void Progress::finish() {
    if (!shown_) return;
    std::string blank(width_ + 2, ' ');  // CR, blanks over the line, CR
    blank.front() = blank.back() = '\r';
    console_.error(blank);
    shown_ = false;
    watching_ = false;
    Console::error_line_open = 0;
}

std::string progress_line(std::int64_t done, std::int64_t all, std::uint64_t bytes, double seconds_left) {
    std::string line = "writing profiles: " + std::to_string(done) + " of " + std::to_string(all) + " (" +
                       std::to_string(all > 0 ? done * 100 / all : 100) + "%), " +
                       std::to_string(bytes / 1000000) + " MB";
    if (seconds_left >= 0) line += ", about " + std::to_string(std::lround(std::ceil(seconds_left))) + " s left";
    return line;
}
