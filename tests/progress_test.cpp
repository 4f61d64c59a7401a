// The progress line: its text, silence on a pipe, and on a terminal
// nothing in the first half second, then the line, then its erasure.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/console.h"
#include "driver/progress.h"
#include "output/output_file.h"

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

TEST(Progress, NeverOnAPipeOrAFile) {
    Console console = Console::scripted({});
    {
        Progress progress(console, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        progress.update(5, 2'000'000);
    }
    EXPECT_EQ(console.errors(), "");
}

// In a child whose standard error is a pseudo-terminal: an update at once
// draws nothing, one after half a second draws the line, and the end
// blanks it out and returns the cursor. The child's status says whether
// the interrupt message would have started a line of its own.
TEST(Progress, OnATerminalAfterHalfASecondThenErased) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave_name = ptsname(master);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        if (slave < 0) _exit(100);
        dup2(slave, STDERR_FILENO);
        Console console = Console::standard();
        Progress progress(console, 10);
        progress.update(1, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        progress.update(5, 2'000'000);
        bool open_while_shown = Console::error_line_open != 0;
        progress.finish();
        _exit(open_while_shown && Console::error_line_open == 0 ? 0 : 101);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string shown;
    char chunk[256];
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) shown.append(chunk, static_cast<std::size_t>(n));
    close(master);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(shown, m, std::regex("\r(writing profiles: 5 of 10 \\(50%\\), 2 MB, about \\d+ s left)\r( +)\r")))
        << shown;
    EXPECT_EQ(m[2].length(), m[1].length());  // the whole line blanked out
}

}  // namespace
