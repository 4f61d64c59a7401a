// The converter on a real terminal, driven through tmux: the screen after
// each step, key waits that do not echo and take a key press whole, line
// editing with completion and history, Ctrl-C leaving the terminal in line
// mode with echo on, and the progress line.
//
// The pane runs the converter under a non-interactive sh, then `stty -a`,
// then shows what the converter left unread in the terminal's input: an
// interactive shell would put the terminal right itself after a job ended
// by a signal, and hide what the converter left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/fixtures.h"
#include "support/stop_while_writing.h"
#include "support/large_grid.h"
#include "support/processes.h"
#include "support/run.h"
#include "support/same_bytes.h"
#include "support/tmux.h"

namespace {

using testing_support::SameBytes;
using testing_support::shell_quoted;
using testing_support::TempDir;

// A tmux pane that runs the converter in dir, then shows the terminal it
// left and what it left unread.
class Pane {
public:
    // environment: assignments for env(1) ("LANG=C.UTF-8"), given to the converter.
    explicit Pane(const TempDir& dir, const std::string& environment = "", int columns = kColumns)
        : pane_(command(dir, environment), columns, 200, 10) {}

    void keys(const std::string& keys) { pane_.keys(keys); }
    void type(const std::string& text) { pane_.type(text); }
    void resize(int columns) { pane_.resize(columns); }
    std::string screen() { return pane_.screen(); }
    // The screen once it shows text, or after ten seconds.
    std::string wait_for(const std::string& text) { return pane_.wait_for(text); }
    // The converter's process id; 0 if no process under the pane runs it.
    int converter_pid() { return pane_.process_running(BRUNAVEL_BINARY); }

    void to_input_question() { pane_.to_input_question(); }
    void answer(const std::string& input, const std::string& output) { pane_.answer(input, output); }

    // The screen once the converter has ended and `stty -a` has shown the
    // terminal it left: EXIT= alone may show before stty has printed.
    std::string wait_for_end() { return wait_for(end_mark); }

    // What the converter left unread in the terminal's input, as od shows it.
    static std::string left_unread(const std::string& screen) {
        std::size_t from = screen.find(std::string(left_mark) + "\n");
        std::size_t to = screen.find(end_mark);
        if (from == std::string::npos || to == std::string::npos) return "(not shown)";
        from += std::string(left_mark).size() + 1;
        return screen.substr(from, to - from);
    }

    static constexpr int kColumns = 120;  // unless a test gives another width

private:
    static constexpr const char* end_mark = "STTY-SHOWN";
    static constexpr const char* left_mark = "LEFT-UNREAD:";

    // sh catches SIGINT and SIGQUIT so that Ctrl-C and Ctrl-\ end the
    // converter alone; the converter starts with every signal at its
    // default action.
    static std::string command(const TempDir& dir, const std::string& environment) {
        return "trap : INT QUIT; cd " + shell_quoted(dir.path().string()) + " && " +
               testing_support::with_default_signals(environment + " " +
                                                     testing_support::runner_command(BRUNAVEL_BINARY)) +
               "; echo EXIT=$?; stty -a; echo " + left_mark +
               "; stty -icanon min 0 time 3; od -An -c; stty icanon; echo " + end_mark + "; exec sleep 600";
    }

    testing_support::TmuxPane pane_;
};

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The line after the first line equal to `line`.
std::string line_after(const std::string& screen, const std::string& line) {
    std::vector<std::string> all = lines(screen);
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i] == line) return all[i + 1];
    }
    return "(no line '" + line + "')";
}

// Line mode and echo as `stty -a` shows them after the converter ended.
void expect_terminal_restored(const std::string& screen) {
    std::size_t exit_line = screen.find("EXIT=");
    ASSERT_NE(exit_line, std::string::npos) << screen;
    std::istringstream words(screen.substr(exit_line));
    std::vector<std::string> flags;
    for (std::string w; words >> w;) flags.push_back(w);
    auto has = [&](const char* flag) { return std::find(flags.begin(), flags.end(), flag) != flags.end(); };
    EXPECT_TRUE(has("icanon")) << screen;
    EXPECT_TRUE(has("echo")) << screen;
    EXPECT_FALSE(has("-icanon"));
    EXPECT_FALSE(has("-echo"));
}

class Terminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing_support::have_tmux())
            GTEST_SKIP() << "tmux is not installed (apt-get install tmux): the terminal tests did not run";
        dir.write("in.dem", fixtures::three_by_two());
    }
    TempDir dir;
};

TEST_F(Terminal, WholeRunWithSilentKeyWaits) {
    Pane pane(dir);
    std::string s = pane.wait_for("  Press any key to continue");
    EXPECT_NE(s.find("Welcome to BRUNAVEL."), std::string::npos);
    EXPECT_EQ(s.find("Input the Microdem Dem file name."), std::string::npos);  // still waiting

    pane.type("x");
    s = pane.wait_for("for example: c:\\inputfile.dem");
    EXPECT_EQ(line_after(s, "  Press any key to continue"), "");  // the key is not shown

    pane.type("in.dem");
    pane.keys("Enter");
    s = pane.wait_for("for example: a:\\outfile.dem");
    EXPECT_NE(s.find("in.dem\nnumber_columns is:  3\n"), std::string::npos);  // the typed name is echoed

    pane.type("out.dem");
    pane.keys("Enter");
    s = pane.wait_for("max_elevation is:  400");
    EXPECT_NE(s.find("elevation_divider is:  1\nswx is:  120\n"), std::string::npos);
    EXPECT_EQ(s.find("Done"), std::string::npos);

    pane.type("q");
    s = pane.wait_for_end();
    EXPECT_EQ(line_after(s, "Press any key to continue"), "Done");  // no q before it
    EXPECT_NE(s.find("EXIT=0"), std::string::npos);
    expect_terminal_restored(s);

    TempDir piped;
    piped.write("in.dem", fixtures::three_by_two());
    testing_support::run_brunavel(piped, "in.dem\nout.dem\n");
    EXPECT_TRUE(SameBytes(piped.read("out.dem"), dir.read("out.dem")));
}

// The break key at each kind of wait, and the quit key at the banner, end
// the run at once, by the signal, with the terminal back in line mode with
// echo on; an output file is complete before the closing wait, and none
// exists before the output question.
TEST_F(Terminal, EndingKeyAtAWaitEndsAtOnceAndRestoresTheTerminal) {
    auto to_the_banner = [](Pane& p) { p.wait_for("  Press any key to continue"); };
    struct Case {
        const char* what;
        void (*to_the_wait)(Pane&);
        const char* key;
        const char* exit;         // 128 + the signal's number, as sh gives it
        const char* never_shown;  // what the run would have shown next
        bool output_complete;
    } cases[] = {
        {"Ctrl-C at the banner", to_the_banner, "C-c", "EXIT=130", "Input the Microdem", false},
        {"Ctrl-\\ at the banner", to_the_banner, "C-\\\\", "EXIT=131", "Input the Microdem", false},
        {"Ctrl-C while an answer is edited",
         [](Pane& p) {
             p.to_input_question();
             p.type("in.d");
         },
         "C-c", "EXIT=130", "number_columns", false},
        {"Ctrl-C at the closing wait",
         [](Pane& p) {
             p.answer("in.dem", "out.dem");
             p.wait_for("max_elevation is:  400");
         },
         "C-c", "EXIT=130", "Done", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir / "out.dem");
        Pane pane(dir);
        c.to_the_wait(pane);
        pane.keys(c.key);
        std::string s = pane.wait_for_end();
        EXPECT_NE(s.find(c.exit), std::string::npos) << s;
        EXPECT_EQ(s.find(c.never_shown), std::string::npos) << s;
        expect_terminal_restored(s);
        if (c.output_complete) {
            EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out.dem")));
        } else {
            EXPECT_FALSE(dir.exists("out.dem"));
        }
    }
}

// Keys that send escape sequences, or several bytes of UTF-8, pressed at
// both waits: each is taken whole, and nothing of it reaches the names or
// the shell afterwards. At the banner a key typed right after it stays in
// the input. Keys are given as tmux names, or as bytes (-H). A sequence
// whose bytes arrive apart is read in-process (console_keys_test.cpp).
TEST_F(Terminal, KeyWaitsTakeAKeyPressWhole) {
    struct Case {
        std::vector<std::string> banner_key;
        std::string closing_key;
    } cases[] = {
        {{"Up"}, "F5"},
        {{"F5"}, "Left"},
        {{"PageUp"}, "Home"},
        {{"F1"}, "End"},
        {{"-H 1b 5b 5b 41"}, "-H c3 a9"},              // F1 on the Linux console; e acute
        {{"-H 1b 5b 31 3b 32 41"}, "-H f0 9f 98 80"},  // Shift-Up; a four-byte character
        {{"-H 1b 5b 41"}, "-H e2 82 ac"},              // Up as bytes; the euro sign
        {{"-H e0 a4 85"}, "-H e0 b8 81"},              // Devanagari a; Thai ko kai (lead byte 0xE0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner_key.front() + " then " + c.closing_key);
        std::filesystem::remove(dir / "out.dem");
        Pane pane(dir);
        pane.wait_for("  Press any key to continue");
        for (const std::string& piece : c.banner_key) pane.keys(piece);
        pane.keys("i n");  // typed ahead
        pane.wait_for("for example: c:\\inputfile.dem");
        pane.type(".dem");
        pane.keys("Enter");
        // Keys typed ahead that arrive once the wait has put the terminal
        // back are echoed by the terminal itself, and again by the line
        // editor, as in any shell: the screen may show "inin.dem". The
        // answer is "in.dem" either way, as the echo of its header shows.
        std::string s = pane.wait_for("for example: a:\\outfile.dem");
        EXPECT_NE(s.find("in.dem\nnumber_columns is:  3\n"), std::string::npos) << s;
        pane.type("out.dem");
        pane.keys("Enter");
        pane.wait_for("max_elevation is:  400");
        pane.keys(c.closing_key);
        s = pane.wait_for_end();
        EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
        EXPECT_EQ(line_after(s, "Press any key to continue"), "Done");
        EXPECT_EQ(Pane::left_unread(s), "") << s;
        EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out.dem")));
    }
}

// Tab completes a partly typed name, and the name opens; an answer is
// edited with Left, Backspace and a letter.
TEST_F(Terminal, TabCompletesNamesAndAnswersCanBeEdited) {
    std::filesystem::create_directory(dir / "samples");
    std::filesystem::copy_file(std::string(BRUNAVEL_SOURCE_DIR) + "/samples/terrain-120x100.dem",
                               dir / "samples" / "terrain-120x100.dem");
    Pane pane(dir);
    pane.to_input_question();
    pane.type("sam");
    pane.keys("Tab");
    pane.wait_for("\nsamples/");
    pane.type("ter");
    pane.keys("Tab");
    pane.wait_for("samples/terrain-120x100.dem");
    pane.keys("Enter");
    std::string s = pane.wait_for("for example: a:\\outfile.dem");
    EXPECT_NE(s.find("\nsamples/terrain-120x100.dem\nnumber_columns is:  120\n"), std::string::npos) << s;
    pane.type("outx.dem");
    pane.keys("Left Left Left Left BSpace y Enter");
    s = pane.wait_for("max_elevation is:  1635");
    EXPECT_NE(s.find("\nouty.dem\nelevation_divider is:  1\n"), std::string::npos) << s;
    pane.keys("Enter");
    s = pane.wait_for_end();
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
    EXPECT_TRUE(dir.exists("outy.dem"));
    EXPECT_FALSE(dir.exists("outx.dem"));
}

// Up recalls the answer given to the input question.
TEST_F(Terminal, UpRecallsAnEarlierAnswer) {
    Pane pane(dir);
    pane.to_input_question();
    pane.type("in.dem");
    pane.keys("Enter");
    pane.wait_for("for example: a:\\outfile.dem");
    pane.keys("Up BSpace BSpace BSpace");
    pane.type("usgs");
    pane.keys("Enter");
    std::string s = pane.wait_for("max_elevation is:  400");
    EXPECT_NE(s.find("\nin.usgs\nelevation_divider is:  1\n"), std::string::npos) << s;
    pane.keys("Enter");
    pane.wait_for_end();
    EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("in.usgs")));
}

// big.dem, 2000 profiles of 2500 elevations (15 kB a profile: 30 MB of
// output, 30 buffers).
void write_big_grid(const TempDir& dir) { testing_support::write_terrain_file(dir, "big.dem", 2000, 2500); }

// A pane whose converter writes its output on the test's leave
// (WritePace), at the banner once made; pid is the converter's, 0 if none
// is found.
struct PacedPane {
    explicit PacedPane(const TempDir& given, int columns = Pane::kColumns)
        : dir(given), pane(given, pace.environment(), columns) {
        pane.wait_for("  Press any key to continue");
        pid = pane.converter_pid();
    }

    // Lets the converter write into dir one buffer at a time until the
    // screen satisfies shown; that screen, or the last one seen once no
    // more is written. Each buffer is let go once the one before has
    // landed and the screen has been watched for a tenth of a second after
    // it: the progress line starts, and is redrawn, by the converter's own
    // clock, as it goes on from one buffer to the next, and a buffer
    // written in a tenth of a second at the least lets it go on many times
    // within the output's 30 buffers or more.
    std::string write_until_shown(const std::function<bool(const std::string&)>& shown) {
        using Clock = std::chrono::steady_clock;
        std::string s;
        for (std::uintmax_t before = testing_support::staged_output_size(dir, pid);;) {
            pace.let_one_write();
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            std::uintmax_t now_written = before;
            while ((now_written = testing_support::staged_output_size(dir, pid)) == before && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const auto watched = Clock::now() + std::chrono::milliseconds(100);
            do {
                if (shown(s = pane.screen())) return s;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } while (Clock::now() < watched);
            // Nothing landed, or the output is in its place: no more writes come.
            if (now_written == before || now_written == 0) return s;
            before = now_written;
        }
    }

    const TempDir& dir;
    testing_support::WritePace pace;  // before the pane, whose converter it paces
    Pane pane;
    int pid = 0;
};

bool shows_progress_line(const std::string& screen) { return screen.find("writing profiles: ") != std::string::npos; }

// Output that the test lets the converter write a buffer at a time, so
// that writing takes over a second: the progress line shows while it lasts
// and is gone afterwards.
TEST_F(Terminal, ProgressLineShowsWhileWritingAndIsErasedAfter) {
    write_big_grid(dir);
    PacedPane paced(dir);
    ASSERT_GT(paced.pid, 0);
    Pane& pane = paced.pane;
    pane.answer("big.dem", "big.usgs");
    std::string seen = paced.write_until_shown(shows_progress_line);
    paced.pace.let_go();
    EXPECT_NE(seen.find(" of 2000 ("), std::string::npos) << seen;
    EXPECT_NE(seen.find(" MB, about "), std::string::npos) << seen;
    std::string s = pane.wait_for("\nPress any key to continue\n");
    EXPECT_EQ(s.find("writing profiles"), std::string::npos) << s;
    EXPECT_NE(s.find("max_elevation is:  0\n\nPress any key to continue\n"), std::string::npos) << s;
    pane.keys("Enter");
    s = pane.wait_for_end();
    EXPECT_EQ(line_after(s, "Press any key to continue"), "Done");
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(dir / "big.usgs", ec), 30'000'000u);
}

// Ctrl-C while the progress line shows: the message starts a line of its
// own below it, and the file being written is removed. The converter's
// writes are paced (support/file_faults.cpp): it writes its output one
// buffer at a time, on the test's leave, and waits before each. The test
// lets it write until the progress line shows; then the converter waits
// for its next leave, or is on its way to it, when Ctrl-C comes, however
// loaded the machine.
TEST_F(Terminal, CtrlCWhileTheProgressLineShowsRemovesTheOutput) {
    testing_support::write_large_grid(dir);
    PacedPane paced(dir);
    const int pid = paced.pid;
    ASSERT_GT(pid, 0);
    Pane& pane = paced.pane;
    pane.answer("in.dem", "big.usgs");
    std::string s = paced.write_until_shown(shows_progress_line);
    ASSERT_GT(testing_support::staged_output_size(dir, pid), 0u) << "the converter never wrote its first buffer";
    ASSERT_NE(s.find("writing profiles: "), std::string::npos) << s;
    pane.keys("C-c");
    s = pane.wait_for_end();
    paced.pace.let_go();
    EXPECT_NE(s.find("EXIT=130"), std::string::npos) << s;
    std::vector<std::string> rows = lines(s);
    auto progress = std::find_if(rows.begin(), rows.end(),
                                 [](const std::string& row) { return row.starts_with("writing profiles: "); });
    ASSERT_NE(progress, rows.end()) << s;
    ASSERT_NE(progress + 1, rows.end());
    EXPECT_EQ(progress[1], "brunavel: interrupted; removed the incomplete output file 'big.usgs'") << s;
    expect_terminal_restored(s);
    EXPECT_FALSE(dir.exists("big.usgs"));
    EXPECT_EQ(testing_support::staged_output(dir, pid), std::filesystem::path());
}

// The rows of a screen that hold a progress line, or what is left of one.
std::vector<std::string> progress_rows(const std::string& screen) {
    std::vector<std::string> rows;
    for (const std::string& row : lines(screen)) {
        if (row.find(" of 2000 (") != std::string::npos || row.find("writing") != std::string::npos)
            rows.push_back(row);
    }
    return rows;
}

// A 50-column pane, narrowed to 30 while the profiles are written, a
// buffer at a time on the test's leave: each line drawn fits on its row.
// tmux rewraps the line drawn at 50 columns onto two rows when it
// narrows; the line is redrawn on the cursor's row only, so a fragment of
// it may stay on the row above, but no line of the transcript is touched,
// and the erasure at the end leaves nothing of the lines drawn after.
TEST_F(Terminal, ProgressLineFitsANarrowTerminalAndItsResizing) {
    write_big_grid(dir);
    PacedPane paced(dir, 50);
    ASSERT_GT(paced.pid, 0);
    Pane& pane = paced.pane;
    pane.answer("big.dem", "big.usgs");
    const std::regex at_50(R"(writing profiles: \d+ of 2000 \(\d+%\), \d+ MB)");
    const std::regex at_30(R"(\d+ of 2000 \(\d+%\))");
    std::vector<std::string> wide, narrow;
    paced.write_until_shown([&](const std::string& screen) {
        wide = progress_rows(screen);
        return !wide.empty();
    });
    pane.resize(30);
    paced.write_until_shown([&](const std::string& screen) {
        std::vector<std::string> rows = progress_rows(screen);
        if (!rows.empty() && rows.back().find("writing") == std::string::npos) narrow = {rows.back()};
        return !narrow.empty();
    });
    paced.pace.let_go();
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_TRUE(std::regex_match(wide[0], at_50)) << wide[0];
    ASSERT_EQ(narrow.size(), 1u);
    EXPECT_TRUE(std::regex_match(narrow[0], at_30)) << narrow[0];
    std::string s = pane.wait_for("\nPress any key to continue\n");
    std::vector<std::string> left = progress_rows(s);
    EXPECT_LE(left.size(), 1u) << s;
    if (!left.empty()) {
        EXPECT_TRUE(left[0].starts_with("writing profiles: ")) << s;  // drawn at 50 columns
    }
    EXPECT_NE(s.find("\nmax_elevation is:  0\n\n"), std::string::npos) << s;
    pane.keys("Enter");
    s = pane.wait_for_end();
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
}

// The locales the converter is started in: the terminal's character set
// is taken from LANG, whatever the test runner's own settings.
const std::string kUtf8Locale = "-u LC_ALL -u LC_CTYPE LANG=C.UTF-8";
const std::string kCLocale = "-u LC_ALL -u LC_CTYPE LANG=C";

// Names beyond ASCII on a UTF-8 terminal: typed, with Backspace taking a
// whole character; completed by Tab; recalled by Up and edited. Each opens
// the file of that name.
TEST_F(Terminal, NamesBeyondAsciiAreTypedEditedCompletedAndRecalled) {
    dir.write("zü.dem", fixtures::three_by_two());
    dir.write("東京.dem", fixtures::three_by_two());
    {
        Pane pane(dir, kUtf8Locale);
        pane.to_input_question();
        pane.type("züü");
        pane.keys("BSpace");
        pane.type(".dem");
        pane.keys("Enter");
        std::string s = pane.wait_for("for example: a:\\outfile.dem");
        EXPECT_NE(s.find("\nzü.dem\nnumber_columns is:  3\n"), std::string::npos) << s;
        pane.type("ö€.usgs");
        pane.keys("Left Left Left Left Left BSpace Enter");  // the euro sign, removed whole
        pane.wait_for("max_elevation is:  400");
        pane.keys("Enter");
        pane.wait_for_end();
        EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("ö.usgs")));
    }
    {
        Pane pane(dir, kUtf8Locale);
        pane.to_input_question();
        pane.type("東");
        pane.keys("Tab");
        pane.wait_for("\n東京.dem");
        pane.keys("Enter");
        std::string s = pane.wait_for("for example: a:\\outfile.dem");
        EXPECT_NE(s.find("\n東京.dem\nnumber_columns is:  3\n"), std::string::npos) << s;
        pane.keys("Up BSpace BSpace BSpace");
        pane.type("usgs");
        pane.keys("Enter");
        s = pane.wait_for("max_elevation is:  400");
        EXPECT_NE(s.find("\n東京.usgs\nelevation_divider is:  1\n"), std::string::npos) << s;
        pane.keys("Enter");
        pane.wait_for_end();
        EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("東京.usgs")));
    }
}

// In the C locale the terminal's UTF-8 is taken as such: a name beyond
// ASCII shows as typed (not as its bytes one by one, "zÃ¼"), is completed
// by Tab and opens; Backspace takes a whole character.
TEST_F(Terminal, InTheCLocaleUtf8ShowsAsTyped) {
    dir.write("zü.dem", fixtures::three_by_two());
    Pane pane(dir, kCLocale);
    pane.to_input_question();
    pane.type("z");
    pane.keys("Tab Enter");
    std::string s = pane.wait_for("for example: a:\\outfile.dem");
    EXPECT_NE(s.find("\nzü.dem\nnumber_columns is:  3\n"), std::string::npos) << s;
    pane.type("éü");
    pane.keys("BSpace");
    pane.type(".usgs");
    pane.keys("Enter");
    s = pane.wait_for("max_elevation is:  400");
    EXPECT_NE(s.find("\né.usgs\nelevation_divider is:  1\n"), std::string::npos) << s;
    pane.keys("Enter");
    s = pane.wait_for_end();
    EXPECT_NE(s.find("EXIT=0"), std::string::npos) << s;
    EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("é.usgs")));
}

// Tab puts a name in as it is: a shell would quote each of these, and a
// quoted name would not open.
TEST_F(Terminal, TabInsertsTheNameAsItIs) {
    const char* names[] = {"b c.dem", "q'x.dem", "d\"x.dem", "s$x.dem", "a&x.dem", "p(x.dem", "k\\x.dem"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempDir one;
        one.write(name, fixtures::three_by_two());
        Pane pane(one);
        pane.to_input_question();
        pane.type(std::string(1, name[0]));
        pane.keys("Tab Enter");
        std::string s = pane.wait_for("for example: a:\\outfile.dem");
        std::string echo = "\n";
        echo += name;
        echo += "\nnumber_columns is:  3\n";
        EXPECT_NE(s.find(echo), std::string::npos) << s;
    }
}

// A leading ~ is the home folder, for Tab and in the answer; the failure
// message and standard error give the name expanded. ~user is that user's
// home folder. From a pipe, ~ is a character like any other.
TEST_F(Terminal, TildeIsTheHomeFolder) {
    std::filesystem::create_directory(dir / "data");
    dir.write("data/x y.dem", fixtures::three_by_two());
    std::string home = "HOME=" + shell_quoted(dir.path().string());
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    {
        Pane pane(dir, home);
        pane.to_input_question();
        pane.type("~/data/no.dem");
        pane.keys("Enter");
        std::string s = pane.wait_for("Please try again.");
        std::string expanded = dir.path().string() + "/data/no.dem";
        EXPECT_NE(s.find("brunavel: cannot open '" + expanded + "': No such file or directory\n**Cannot open" +
                         expanded + "**\n"),
                  std::string::npos)
            << s;
        std::string own_home = std::string(1, '~').append(me->pw_name).append("/no-such-name.dem");
        pane.type(own_home);
        pane.keys("Enter");
        s = pane.wait_for(std::string(me->pw_dir) + "/no-such-name.dem**");
        EXPECT_NE(s.find("**Cannot open" + std::string(me->pw_dir) + "/no-such-name.dem**"), std::string::npos) << s;
        pane.type("~/da");
        pane.keys("Tab");
        pane.wait_for("\n~/data/");
        pane.type("x");
        pane.keys("Tab");
        pane.wait_for("\n~/data/x y.dem");
        pane.keys("Enter");
        s = pane.wait_for("for example: a:\\outfile.dem");
        EXPECT_NE(s.find("\n~/data/x y.dem\nnumber_columns is:  3\n"), std::string::npos) << s;
        pane.type("~/data/out.dem");
        pane.keys("Enter");
        pane.wait_for("max_elevation is:  400");
        pane.keys("Enter");
        pane.wait_for_end();
        EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("data/out.dem")));
    }
    testing_support::RunResult piped = testing_support::run_brunavel(dir, "~/data/x y.dem\n");
    EXPECT_NE(piped.err.find("brunavel: cannot open '~/data/x y.dem': "), std::string::npos) << piped.err;
}

// Keys that send escape sequences the line editor does not bind insert
// nothing; the bound ones still edit.
TEST_F(Terminal, FunctionKeysInsertNothing) {
    Pane pane(dir);
    pane.to_input_question();
    pane.type("in");
    pane.keys("F5 F12 IC PPage NPage F1");
    pane.keys("-H 1b 5b 5b 41");  // F1 on the Linux console
    pane.type(".dm");
    pane.keys("Left e End Enter");
    std::string s = pane.wait_for("for example: a:\\outfile.dem");
    EXPECT_NE(s.find("\nin.dem\nnumber_columns is:  3\n"), std::string::npos) << s;
}

// Ctrl-D on an empty answer at either question ends the run with its
// message, on a line of its own, as the last thing written, and the
// terminal back in line mode with echo on.
TEST_F(Terminal, CtrlDOnAnEmptyAnswerEndsTheRun) {
    struct Case {
        bool input_named;
        const char* message;
    } cases[] = {
        {false, "brunavel: the answers ended before an input file was named; nothing was converted\n"},
        {true, "brunavel: the answers ended before an output file was named; nothing was written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Pane pane(dir);
        pane.to_input_question();
        if (c.input_named) {
            pane.type("in.dem");
            pane.keys("Enter");
            pane.wait_for("for example: a:\\outfile.dem");
        }
        pane.keys("C-d");
        std::string s = pane.wait_for_end();
        std::string ending = std::string("\n").append(c.message).append("EXIT=1\n");
        EXPECT_NE(s.find(ending), std::string::npos) << s;
        expect_terminal_restored(s);
        EXPECT_FALSE(dir.exists("out.dem"));
    }
}

}  // namespace
