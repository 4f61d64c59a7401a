// The progress line: its text, silence on a pipe, and on a terminal
// nothing in the first half second, then the line, then its erasure, and a
// line that fits the terminal, whatever its width and however it changes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console.h"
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

TEST(Progress, NeverOnAPipeOrAFile) {
    Console console = Console::scripted({});
    FakeClock clock;
    {
        Progress progress(console, 10, clock.reader());
        clock.advance(600);
        progress.update(5, 2'000'000);
    }
    EXPECT_EQ(console.errors(), "");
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

// An update at once draws nothing, one after half a second draws the
// line, and the end blanks it out and returns the cursor. The child's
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
    EXPECT_EQ(shown, "\rwriting profiles: 5 of 10 (50%), 2 MB, about 1 s left\r" + std::string(53, ' ') + "\r");
}

// Redrawn at most ten times a second, each line over the last one, a
// shorter line with blanks over what is left of the longer one.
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
    EXPECT_EQ(shown, "\rwriting profiles: 100 of 1000 (10%), 12 MB, about 5 s left"
                     "\rwriting profiles: 999 of 1000 (99%), 0 MB, about 1 s left "
                     "\r" + std::string(57, ' ') + "\r");
}

// A terminal 30 columns wide gets a line of at most 29; when it becomes 20
// columns wide, the line drawn at 30 has been rewrapped onto two rows:
// the cursor goes up one, the rows are erased, and the line drawn then
// fits in 19; the end erases it in the same way after a last narrowing.
TEST(Progress, NeverWiderThanTheTerminal) {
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
            progress.finish();
            return 0;
        },
        status);
    EXPECT_EQ(shown, "\r1200 of 20000 (6%)"        // 18 of 29: the words do not fit
                     "\r1300 of 20000 (6%)"        // 18 < 20: nothing rewrapped
                     "\x1b[1A\r\x1b[J");           // 18 at 10 columns: two rows
}

}  // namespace
