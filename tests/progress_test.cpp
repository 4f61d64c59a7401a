// The progress line: its text, silence on a pipe, and on a terminal
// nothing in the first half second, then the line, then its erasure, and a
// line that fits the terminal, whatever its width and however it changes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console/console.h"
#include "driver/progress.h"
#include "output/output_file.h"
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

// A child whose standard error is the descriptor given draws the line as
// a run of ten profiles would, and ends; its exit status is returned.
int progress_in_a_child(int standard_error) {
    pid_t child = fork();
    if (child == 0) {
        dup2(standard_error, STDERR_FILENO);
        FakeClock clock;
        Console console = Console::standard();
        Progress progress(console, 10, clock.reader());
        clock.advance(600);
        progress.update(5, 2'000'000);
        progress.finish();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(Progress, NeverOnAPipeOrAFile) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    int status = progress_in_a_child(pipe_ends[1]);
    close(pipe_ends[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    char byte;
    EXPECT_EQ(read(pipe_ends[0], &byte, 1), 0);  // end of the pipe, nothing in it
    close(pipe_ends[0]);

    char name[] = "/tmp/brunavel-progress-XXXXXX";
    int file = mkstemp(name);
    ASSERT_GE(file, 0);
    status = progress_in_a_child(file);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    struct stat st {};
    EXPECT_EQ(fstat(file, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    close(file);
    unlink(name);
}

// What a child whose standard error is a pseudo-terminal of the given
// width wrote there, with its exit status; step runs in the child with the
// terminal's descriptor and returns the child's status.
template <typename Step>
std::string on_a_terminal(unsigned short columns, Step step, int& status) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    std::string slave_name = ptsname(master);
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = 24;
    pid_t child = fork();
    if (child == 0) {
        int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0) _exit(100);
        ioctl(slave, TIOCSWINSZ, &size);
        struct termios raw;
        tcgetattr(slave, &raw);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as written
        tcsetattr(slave, TCSANOW, &raw);
        dup2(slave, STDERR_FILENO);
        _exit(step(slave));
    }
    waitpid(child, &status, 0);
    std::string shown;
    char chunk[256];
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, static_cast<std::size_t>(n));
    close(master);
    return shown;
}

// What the console writes to rewrite the progress line's row: CR, the
// text, erase to the end of the row.
std::string row(const std::string& text) { return "\r" + text + "\x1b[K"; }

// An update at once draws nothing, one after half a second draws the
// line, and the end erases the row with the cursor at its start. The child's
// status says whether the interrupt message would have started a line of
// its own.
TEST(Progress, OnATerminalAfterHalfASecondThenErased) {
    int status = 0;
    std::string shown = on_a_terminal(
        120,
        [](int) {
            FakeClock clock;
            Console console = Console::standard();
            Progress progress(console, 10, clock.reader());
            progress.update(1, 0);
            clock.advance(499);
            progress.update(2, 0);
            clock.advance(1);
            progress.update(5, 2'000'000);
            bool open_while_shown = interrupt::error_line_open();
            progress.finish();
            return open_while_shown && !interrupt::error_line_open() ? 0 : 101;
        },
        status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(shown, row("writing profiles: 5 of 10 (50%), 2 MB, about 1 s left") + row(""));
}

// Redrawn at most ten times a second, each line over the last one, what is
// left of a longer one erased.
TEST(Progress, RedrawnTenTimesASecond) {
    int status = 0;
    std::string shown = on_a_terminal(
        120,
        [](int) {
            FakeClock clock;
            Console console = Console::standard();
            Progress progress(console, 1000, clock.reader());
            clock.advance(500);
            progress.update(100, 12'000'000);  // drawn
            clock.advance(99);
            progress.update(110, 12'000'000);  // too soon
            clock.advance(1);
            progress.update(999, 0);  // drawn
            return 0;
        },
        status);
    EXPECT_EQ(shown, row("writing profiles: 100 of 1000 (10%), 12 MB, about 5 s left") +
                         row("writing profiles: 999 of 1000 (99%), 0 MB, about 1 s left") + row(""));
}

// The line is kept off the terminal's last column (the Windows console
// wraps as soon as it is written to), so the full 60-column line needs 61;
// a terminal that reports no width gets the full line.
TEST(Progress, NeverReachesTheLastColumn) {
    struct Case {
        unsigned short columns;
        const char* line;
    } cases[] = {
        {0, "writing profiles: 1200 of 20000 (6%), 150 MB, about 8 s left"},
        {61, "writing profiles: 1200 of 20000 (6%), 150 MB, about 8 s left"},
        {60, "writing profiles: 1200 of 20000 (6%), 150 MB"},
        {45, "writing profiles: 1200 of 20000 (6%), 150 MB"},
        {44, "writing profiles: 1200 of 20000 (6%)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        int status = 0;
        std::string shown = on_a_terminal(
            c.columns,
            [](int) {
                FakeClock clock;
                Console console = Console::standard();
                Progress progress(console, 20000, clock.reader());
                clock.advance(500);
                progress.update(1200, 150'000'000);
                return 0;
            },
            status);
        EXPECT_EQ(shown, row(c.line) + row(""));
    }
}

// The line fits the width the terminal has at each redraw, and never
// leaves its own row: narrowed from 30 to 20 and then to 10 columns, each
// redraw and the erasure go back to the row's start, and nothing moves the
// cursor up into the lines above.
TEST(Progress, NeverWiderThanTheTerminalNorAboveItsRow) {
    int status = 0;
    std::string shown = on_a_terminal(
        30,
        [](int terminal) {
            FakeClock clock;
            Console console = Console::standard();
            Progress progress(console, 20000, clock.reader());
            clock.advance(500);
            progress.update(1200, 150'000'000);
            struct winsize size {};
            size.ws_col = 20;
            size.ws_row = 24;
            ioctl(terminal, TIOCSWINSZ, &size);
            clock.advance(100);
            progress.update(1300, 160'000'000);
            size.ws_col = 10;
            ioctl(terminal, TIOCSWINSZ, &size);
            clock.advance(100);
            progress.update(1400, 170'000'000);
            progress.finish();
            return 0;
        },
        status);
    EXPECT_EQ(shown, row("1200 of 20000 (6%)")        // 18 of 29: the words do not fit
                         + row("1300 of 20000 (6%)")  // 18 of 19
                         + row("7%")                  // 9 columns: the percentage alone
                         + row(""));
}

}  // namespace
