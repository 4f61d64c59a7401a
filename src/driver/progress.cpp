// The progress line of the profiles' writing: when it is drawn, over its
// row of standard error, and its text, shortened to the terminal's width.

#include "driver/progress.h"

#include <cmath>

#include "platform/interrupt.h"

namespace {

constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr std::string_view kLabel = "writing profiles: ";

std::string percent(std::int64_t done, std::int64_t all) {
    return std::to_string(all > 0 ? done * 100 / all : 100) + "%";
}

std::string counts(std::int64_t done, std::int64_t all) {
    return std::to_string(done) + " of " + std::to_string(all) + " (" + percent(done, all) + ")";
}

// The line is kept one column short of the terminal's width, so that the
// cursor after it stays on its row; 0 (no limit) when the width is not known.
std::size_t usable_columns(int columns) {
    if (columns <= 0) return 0;
    return columns > 1 ? static_cast<std::size_t>(columns - 1) : 1;
}

}  // namespace

ProgressRow error_row(Console& console) {
    return {console.error_is_terminal(), [&console] { return console.error_columns(); },
            [&console](std::string_view text) { console.error_rewrite_row(text); }};
}

Progress::Progress(ProgressRow row, std::int64_t profiles, Now now)
    : row_(std::move(row)), profiles_(profiles), now_(std::move(now)), watching_(row_.is_terminal && profiles > 0),
      start_(now_()), next_draw_(start_ + kQuietStart) {}

void Progress::update_slowly(std::int64_t profiles_done, std::uint64_t bytes_written) {
    Clock::time_point now = now_();
    if (now < next_draw_) return;
    next_draw_ = now + kRedrawInterval;
    double elapsed = std::chrono::duration<double>(now - start_).count();
    double left = profiles_done > 0
                      ? elapsed * static_cast<double>(profiles_ - profiles_done) / static_cast<double>(profiles_done)
                      : -1;
    std::size_t columns = usable_columns(row_.columns());
    // Redrawn over its own row only. A terminal that rewraps its lines when
    // it is narrowed (some do, xterm and the Linux console do not) may keep
    // a fragment of the longer line on the row above: the lesser fault,
    // beside moving up and erasing rows of the transcript on the many
    // terminals that never rewrapped anything. Open before it is drawn,
    // so that an interrupt's message never lands on the drawn row.
    interrupt::set_error_line_open(true);
    row_.rewrite(fitted_progress_line(profiles_done, profiles_, bytes_written, left, columns));
    shown_ = true;
}

void Progress::finish() {
    if (!shown_) return;
    row_.rewrite("");
    shown_ = false;
    watching_ = false;
    interrupt::set_error_line_open(false);
}

std::string progress_line(std::int64_t done, std::int64_t all, std::uint64_t bytes, double seconds_left) {
    std::string line = std::string(kLabel) + counts(done, all) + ", " + std::to_string(bytes / 1000000) + " MB";
    if (seconds_left >= 0) line += ", about " + std::to_string(std::lround(std::ceil(seconds_left))) + " s left";
    return line;
}

std::string fitted_progress_line(std::int64_t done, std::int64_t all, std::uint64_t bytes, double seconds_left,
                                 std::size_t columns) {
    const std::string forms[] = {
        progress_line(done, all, bytes, seconds_left),
        progress_line(done, all, bytes, -1),
        std::string(kLabel) + counts(done, all),
        counts(done, all),
        percent(done, all),
    };
    if (columns == 0) return forms[0];
    for (const std::string& form : forms) {
        if (form.size() <= columns) return form;
    }
    return std::string(forms[std::size(forms) - 1], 0, columns);
}
