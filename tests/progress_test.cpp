// The progress line in-process: its text, silence on a pipe, and on the row
// of a terminal nothing in the first half second, then the line, then its
// erasure, and a line that fits the terminal, whatever its width and
// however it changes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "driver/progress.h"
#include "platform/interrupt.h"

namespace {

TEST(ProgressLine, Text) {
    struct Case {
        std::int64_t done, all;
        std::uint64_t bytes;
        double seconds_left;
        const char* line;
    } cases[] = {
        {1200, 20000, 150'000'000, 3.2, "writing profiles: 1200 of 20000 (6%), 150 MB, about 4 s left"},
        {20000, 20000, 6'500'000'000, 0, "writing profiles: 20000 of 20000 (100%), 6500 MB, about 0 s left"},
        {0, 32767, 999'999, -1, "writing profiles: 0 of 32767 (0%), 0 MB"},  // no estimate yet
    };
    for (const Case& c : cases) EXPECT_EQ(progress_line(c.done, c.all, c.bytes, c.seconds_left), c.line);
}

// A clock that moves only when told to.
struct FakeClock {
    Progress::Clock::time_point now{};
    Progress::Now reader() {
        return [this] { return now; };
    }
    void advance(int ms) { now += std::chrono::milliseconds(ms); }
};

TEST(ProgressLine, FittedToTheColumns) {
    struct Case {
        std::size_t columns;
        const char* line;
    } cases[] = {
        {0, "writing profiles: 1200 of 20000 (6%), 150 MB, about 4 s left"},
        {60, "writing profiles: 1200 of 20000 (6%), 150 MB, about 4 s left"},
        {59, "writing profiles: 1200 of 20000 (6%), 150 MB"},
        {43, "writing profiles: 1200 of 20000 (6%)"},
        {35, "1200 of 20000 (6%)"},
        {17, "6%"},
        {1, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(fitted_progress_line(1200, 20000, 150'000'000, 3.2, c.columns), c.line);
    }
}

// A row of a terminal (or of a pipe) whose width the test sets, and the
// texts it was rewritten with, each with whether the interrupt's message
// would then have started a line of its own.
struct FakeRow {
    bool terminal = true;
    int columns = 120;
    std::vector<std::string> texts;
    std::vector<bool> open_when_drawn;
    ProgressRow row() {
        return {terminal, [this] { return columns; },
                [this](std::string_view text) {
                    texts.emplace_back(text);
                    open_when_drawn.push_back(interrupt::error_line_open());
                }};
    }
};

// The line on the row a run of profiles draws: nothing on a pipe or a
// file, nor in the first half second; then the line, redrawn at most ten
// times a second over the last one, and erased at the end with the
// cursor at the row's start, whether the run finishes it or ends. It is
// kept off the terminal's last column (the Windows console wraps as soon
// as it is written to), so the full 60-column line needs 61, and a
// terminal that reports no width gets the full line. It fits the width the
// terminal has at each redraw: narrowed from 30 to 20 and then to 10
// columns, each redraw and the erasure rewrite the row alone. While it
// stands, an interrupt's message starts a line of its own.
TEST(Progress, DrawnOnTheRowOfATerminal) {
    struct Step {
        int after_ms;  // the clock moves on so far, then:
        std::int64_t done;
        std::uint64_t bytes;
        int columns = 0;  // the terminal's width from here on, if not 0
    };
    struct Case {
        const char* what;
        bool terminal;
        int columns;
        std::int64_t profiles;
        std::vector<Step> steps;
        std::vector<std::string> rows;
    } cases[] = {
        {"a pipe or a file", false, 120, 10, {{600, 5, 2'000'000}}, {}},
        {"no profiles", true, 120, 0, {{600, 0, 0}}, {}},
        {"after half a second, then erased",
         true,
         120,
         10,
         {{0, 1, 0}, {499, 2, 0}, {1, 5, 2'000'000}},
         {"writing profiles: 5 of 10 (50%), 2 MB, about 1 s left", ""}},
        {"redrawn ten times a second",
         true,
         120,
         1000,
         {{500, 100, 12'000'000}, {99, 110, 12'000'000}, {1, 999, 0}},
         {"writing profiles: 100 of 1000 (10%), 12 MB, about 5 s left",
          "writing profiles: 999 of 1000 (99%), 0 MB, about 1 s left", ""}},
        {"no width known",
         true,
         0,
         20000,
         {{500, 1200, 150'000'000}},
         {"writing profiles: 1200 of 20000 (6%), 150 MB, about 8 s left", ""}},
        {"61 columns",
         true,
         61,
         20000,
         {{500, 1200, 150'000'000}},
         {"writing profiles: 1200 of 20000 (6%), 150 MB, about 8 s left", ""}},
        {"60 columns",
         true,
         60,
         20000,
         {{500, 1200, 150'000'000}},
         {"writing profiles: 1200 of 20000 (6%), 150 MB", ""}},
        {"45 columns",
         true,
         45,
         20000,
         {{500, 1200, 150'000'000}},
         {"writing profiles: 1200 of 20000 (6%), 150 MB", ""}},
        {"44 columns", true, 44, 20000, {{500, 1200, 150'000'000}}, {"writing profiles: 1200 of 20000 (6%)", ""}},
        {"narrowed from 30 to 20 and 10 columns",
         true,
         30,
         20000,
         {{500, 1200, 150'000'000}, {100, 1300, 160'000'000, 20}, {100, 1400, 170'000'000, 10}},
         {"1200 of 20000 (6%)",  // 18 of 29: the words do not fit
          "1300 of 20000 (6%)",  // 18 of 19
          "7%",                  // 9 columns: the percentage alone
          ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRow row;
        row.terminal = c.terminal;
        row.columns = c.columns;
        {
            FakeClock clock;
            Progress progress(row.row(), c.profiles, clock.reader());
            for (const Step& step : c.steps) {
                clock.advance(step.after_ms);
                if (step.columns != 0) row.columns = step.columns;
                progress.update(step.done, step.bytes);
            }
        }
        EXPECT_EQ(row.texts, c.rows);
        for (bool open : row.open_when_drawn) EXPECT_TRUE(open);
        EXPECT_FALSE(interrupt::error_line_open());
    }
}

// finish() erases the line at once, and once: the end of the run after it
// draws nothing more.
TEST(Progress, FinishedLineIsErasedOnce) {
    FakeRow row;
    FakeClock clock;
    {
        Progress progress(row.row(), 10, clock.reader());
        clock.advance(500);
        progress.update(5, 2'000'000);
        EXPECT_TRUE(interrupt::error_line_open());
        progress.finish();
        EXPECT_FALSE(interrupt::error_line_open());
        clock.advance(500);
        progress.update(6, 2'000'000);
    }
    EXPECT_EQ(row.texts, (std::vector<std::string>{"writing profiles: 5 of 10 (50%), 2 MB, about 1 s left", ""}));
}

}  // namespace
