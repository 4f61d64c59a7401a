// The Windows build under Wine, where Windows gives the cases their own
// form: Ctrl-C while the output is being written (Wine turns SIGINT into
// the console's CTRL_C_EVENT), a write that fails (under a file size
// limit), the names that Windows reads by its own rules, and the console
// itself (Tab completion, pasted paths), typed in a Wine console on a
// tmux pane. The rest of the end-to-end tables run
// under Wine unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/stop_while_writing.h"
#include "support/processes.h"
#include "support/reasons.h"
#include "support/run.h"
#include "support/same_bytes.h"
#include "support/tmux.h"

namespace {

using testing_support::RunResult;
using testing_support::SameBytes;
using testing_support::shell_quoted;
using testing_support::TempDir;

// The status of a program ended by a console event, STATUS_CONTROL_C_EXIT
// (0xC000013A), of which a POSIX parent sees the low byte.
constexpr int kCtrlCStatus = 0xC000013A & 0xFF;

#define SKIP_UNLESS_WINDOWS_BUILD()                                                                        \
    if (!testing_support::runs_windows_build()) {                                                          \
        GTEST_SKIP() << "for the Windows build under Wine (ctest -L windows sets BRUNAVEL_TEST_PLATFORM)"; \
    }

// A grid large enough that the converter is still writing when it is
// stopped; then Ctrl-C ends it.
TEST(WindowsBuild, CtrlCWhileWritingRemovesTheOutput) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    testing_support::write_large_grid(dir);
    RunResult r;
    ASSERT_TRUE(testing_support::stopped_while_writing(
        dir, {}, [](int pid) { kill(pid, SIGINT); }, r))
        << "the conversion always ended before it could be stopped";
    EXPECT_EQ(r.exit_status, kCtrlCStatus);
    EXPECT_EQ(r.err, "brunavel: interrupted; removed the incomplete output file 'out.dem'\n");
    EXPECT_FALSE(dir.exists("out.dem"));
}

// Over an earlier output, Ctrl-C removes the file being written and leaves
// the earlier one as it was.
TEST(WindowsBuild, CtrlCWhileWritingLeavesTheEarlierOutput) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    testing_support::write_large_grid(dir);
    RunResult r;
    ASSERT_TRUE(testing_support::stopped_while_writing(
        dir, {}, [](int pid) { kill(pid, SIGINT); }, r, [&] { dir.write("out.dem", std::string("earlier")); }))
        << "the conversion always ended before it could be stopped";
    EXPECT_EQ(r.exit_status, kCtrlCStatus);
    EXPECT_EQ(r.err, "brunavel: interrupted; removed the incomplete output; 'out.dem' is left as it was\n");
    EXPECT_TRUE(SameBytes("earlier", dir.read("out.dem")));
    EXPECT_EQ(testing_support::staged_output(dir), std::filesystem::path());
}

// A process ended from outside, as Task Manager or taskkill /f end it (here
// SIGKILL, which no handler sees): the file it was writing is marked for
// deletion until it is put in place, and goes with the process; an
// earlier output is left as it was. Wine's server deletes it once it has
// seen the process end, a moment later.
TEST(WindowsBuild, KilledWhileWritingLeavesNothing) {
    SKIP_UNLESS_WINDOWS_BUILD();
    for (bool over_earlier : {false, true}) {
        SCOPED_TRACE(over_earlier ? "over an earlier output" : "into a new name");
        TempDir dir;
        testing_support::write_large_grid(dir);
        RunResult r;
        ASSERT_TRUE(testing_support::stopped_while_writing(
            dir, {}, [](int pid) { kill(pid, SIGKILL); }, r,
            [&] {
                if (over_earlier) dir.write("out.dem", std::string("earlier"));
            }))
            << "the conversion always ended before it could be stopped";
        EXPECT_EQ(r.signal, SIGKILL);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!testing_support::staged_output(dir).empty() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(testing_support::staged_output(dir), std::filesystem::path());
        EXPECT_EQ(dir.exists("out.dem"), over_earlier);
        if (over_earlier) {
            EXPECT_TRUE(SameBytes("earlier", dir.read("out.dem")));
        }
    }
}

// A command in dir: Wine's, with the words given, each quoted.
std::string wine_in(const TempDir& dir, const std::vector<std::string>& words) {
    std::string command = "cd " + testing_support::shell_quoted(dir.path().string()) + " && " +
                          testing_support::shell_quoted(std::getenv("BRUNAVEL_TEST_RUNNER"));
    for (const std::string& word : words) {
        command += ' ';
        command += testing_support::shell_quoted(word);
    }
    return command;
}

// The attributes that cmd.exe's attrib shows for a file in dir: its
// output up to the file's name, such as "A   H        ".
std::string attributes_of(const TempDir& dir, const std::string& name) {
    std::string shown = testing_support::shell_output(wine_in(dir, {"cmd", "/c", "attrib", name}) + " 2>/dev/null");
    return shown.substr(0, shown.find(':') == std::string::npos ? 0 : shown.find(':') - 1);
}

// An existing output keeps its attributes (hidden, here) when it is
// replaced, as the file it replaces carries them over.
TEST(WindowsBuild, ReplacedOutputKeepsItsAttributes) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    dir.write("out.dem", std::string("earlier"));
    ASSERT_EQ(testing_support::run_shell(wine_in(dir, {"cmd", "/c", "attrib", "+h", "out.dem"}) + " >/dev/null"), 0);
    const std::string before = attributes_of(dir, "out.dem");
    ASSERT_NE(before.find('H'), std::string::npos) << before;
    RunResult r = testing_support::run_brunavel(dir, "in.dem\nout.dem\n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out.dem")));
    EXPECT_EQ(attributes_of(dir, "out.dem"), before);
}

// Another program holds the output open, as a viewer does. Sharing only
// reading, it lets nobody write it: the name is refused at the question,
// before anything is converted, and asked again. Sharing writing too, and
// deleting or not, the file cannot be replaced (Windows moves nothing over
// a file that is open), but is written in place: found at the question,
// not after the conversion.
TEST(WindowsBuild, OutputHeldByAnotherProgram) {
    SKIP_UNLESS_WINDOWS_BUILD();
    for (const char* share : {"r", "rw", "rwd"}) {
        const bool refused = std::string(share) == "r";
        SCOPED_TRACE(std::string("sharing ") + share);
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        dir.write("held2.dem", std::string("earlier"));
        testing_support::RunningShell holder(wine_in(dir, {std::getenv("BRUNAVEL_TEST_HOLDER"), "held2.dem", share,
                                                           "release"}));
        // The converter runs only while the file is held; the holder is let go whatever it said.
        const std::string held = holder.line();
        RunResult r;
        if (held.starts_with("held")) r = testing_support::run_brunavel(dir, "in.dem\nheld2.dem\nout.dem\n");
        dir.write("release", std::string());
        EXPECT_EQ(holder.wait(), 0);
        ASSERT_TRUE(held.starts_with("held")) << held;
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, refused ? "brunavel: 'held2.dem' is in use by another program\n" : "");
        const std::string usgs = fixtures::checked_in("three-by-two.usgs");
        if (refused) {
            EXPECT_TRUE(SameBytes("earlier", dir.read("held2.dem")));
            EXPECT_TRUE(SameBytes(usgs, dir.read("out.dem")));
        } else {
            EXPECT_TRUE(SameBytes(usgs, dir.read("held2.dem")));
        }
    }
}

// Names that Windows opens but that name no file of the user's: its
// reserved device names, as the output and as the input, and a colon
// after anything but a drive letter (an alternate data stream); and a
// drive that does not exist, with the system's own reason. Each is
// refused at its question, which is asked again. NUL alone stays the null
// device, the way to throw the output away.
TEST(WindowsBuild, NamesWindowsReservesOrForbidsAreRefusedAtTheQuestion) {
    SKIP_UNLESS_WINDOWS_BUILD();
    const std::string device = " is a device name that Windows reserves; name another file\n";
    struct Case {
        const char* what;
        std::string script;
        std::string err;
        bool output_made;  // out.dem
    } cases[] = {
        {"aux.dem as the output", "in.dem\naux.dem\nout.dem\n", "brunavel: 'aux.dem'" + device, true},
        {"COM1.DEM, in upper case, with a folder", "in.dem\nsub\\COM1.DEM\nout.dem\n", "brunavel: 'COM1.DEM'" + device,
         true},
        {"con. with a trailing dot, and LPT3 with blanks", "in.dem\ncon.\nlpt3  .txt\nout.dem\n",
         "brunavel: 'con.'" + device + "brunavel: 'lpt3  .txt'" + device, true},
        {"con as the input", "con\nin.dem\nout.dem\n", "brunavel: 'con'" + device, true},
        {"a colon in a name", "in.dem\nab:c.dem\nout.dem\n",
         "brunavel: 'ab:c.dem' holds ':', which Windows does not allow in a file name\n", true},
        {"a drive that does not exist", "in.dem\nq:\\out.dem\nout.dem\n",
         "brunavel: cannot open 'q:\\out.dem': " + testing_support::said(testing_support::kNoSuchDrive) + "\n", true},
        {"NUL alone throws the output away", "in.dem\nNUL\n", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        std::filesystem::create_directory(dir / "sub");
        RunResult r = testing_support::run_brunavel(dir, c.script);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.exists("out.dem"), c.output_made);
        if (c.output_made) {
            EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out.dem")));
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir / "sub"));
    }
}

// Wine reports a write beyond the file size limit as ERROR_GEN_FAILURE,
// in the system's words.
TEST(WindowsBuild, OutputThatCannotBeWrittenInFullIsRemoved) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    RunResult r =
        testing_support::run_brunavel(dir, "in.dem\nout.dem\n", testing_support::RunOptions().file_size(2000));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "brunavel: error writing 'out.dem': " + testing_support::said(testing_support::kDeviceFailure) +
                         "\n"
                         "brunavel: removed the incomplete output file 'out.dem'\n");
    EXPECT_FALSE(dir.exists("out.dem"));
}

// Windows drops blanks and periods at the end of a file name: the answers
// name in.dem and out.dem, whole as they are passed on.
TEST(WindowsBuild, BlanksAndPeriodsEndingANameAreDroppedByWindows) {
    SKIP_UNLESS_WINDOWS_BUILD();
    TempDir dir;
    dir.write("in.dem", fixtures::three_by_two());
    RunResult r = testing_support::run_brunavel(dir, "in.dem  \nout.dem. \n");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out.dem")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // in.dem and out.dem
}

// A Wine console on a tmux pane, running brunavel.exe in dir: directly,
// when Wine opens the console for it alone (as Windows does for a program
// started from Explorer), or under cmd.exe, which then shares the
// console. EXIT= and the status follow its end. Each wait for the screen
// lasts up to 30 seconds, as Wine starts slowly.
class WineConsole : public testing_support::TmuxPane {
public:
    enum Host { own_window, under_cmd };

    explicit WineConsole(const TempDir& dir, Host host = own_window) : TmuxPane(command(dir, host), 100, 60, 30) {}

    // Ctrl-Z, which the terminal cannot send into a Wine console.
    bool ctrl_z() { return typist("1a") == 0; }
    // True while brunavel.exe runs and waits for a key: its console reads
    // keys one by one, without echo, as the key wait sets it, and not the
    // lines that it reads otherwise.
    bool waits_for_a_key() { return typist("--waits-for-a-key") == 0; }
    // The converter's process, checked to be under the pane: a runner
    // that starts it in a process of its own (see runs_program) would give
    // it a console of another program's.
    int converter_pid() { return process_running(std::getenv("BRUNAVEL_TEST_BINARY")); }

private:
    static std::string command(const TempDir& dir, Host host) {
        std::string program = shell_quoted(std::getenv("BRUNAVEL_TEST_BINARY"));
        std::string wine = shell_quoted(std::getenv("BRUNAVEL_TEST_RUNNER"));
        std::string run = host == under_cmd ? "cp " + program + " brunavel.exe && " +
                                                  testing_support::with_default_signals(wine + " cmd /c brunavel.exe")
                                            : testing_support::with_default_signals(wine + " " + program);
        return "cd " + shell_quoted(dir.path().string()) + " && " + run + "; echo EXIT=$?; exec sleep 600";
    }
    // type-into-console.exe with the arguments given for brunavel.exe; its exit status.
    static int typist(const std::string& arguments) {
        int status = testing_support::run_shell(shell_quoted(std::getenv("BRUNAVEL_TEST_RUNNER")) + " " +
                                                shell_quoted(std::getenv("BRUNAVEL_TEST_TYPIST")) + " brunavel.exe " +
                                                arguments);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

#define SKIP_UNLESS_WINE_CONSOLE()                                                       \
    SKIP_UNLESS_WINDOWS_BUILD();                                                         \
    if (!testing_support::have_tmux()) {                                                 \
        GTEST_SKIP() << "tmux is missing (apt-get install tmux): no console to type in"; \
    }

// Tab completes the name before the cursor with the first entry that
// begins so, ignoring case, and each further Tab with the next, in the
// order of dir on NTFS; a folder gets its backslash, and the next Tab goes
// into it. A path typed in double quotes, as dragging a file into the
// window types it, names the file.
TEST(WindowsConsole, TabCompletesNamesAndQuotedPathsOpen) {
    SKIP_UNLESS_WINE_CONSOLE();
    TempDir dir;
    dir.write("north ridge.dem", fixtures::three_by_two());
    dir.write("North b.dem", fixtures::three_by_two());
    std::filesystem::create_directories(dir / "out dir" / "old");
    WineConsole console(dir);
    console.to_input_question();
    auto each_tab_shows = [&](const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            console.keys("Tab");
            EXPECT_EQ(console.wait_for_last_line(line), line);
        }
    };
    console.type("no");
    each_tab_shows({"North b.dem", "north ridge.dem", "North b.dem"});
    // Backspace over the completion: the console edits it as typed.
    for (int i = 0; i < 11; ++i) console.keys("BSpace");
    console.type("\"north ridge.dem\"");
    console.keys("Enter");
    console.wait_for("for example: a:\\outfile.dem");
    console.type("\"ou");
    each_tab_shows({"out dir\\", "out dir\\old\\"});
    console.type("out.dem");
    console.keys("Enter");
    console.wait_for("Press any key to continue\n");
    console.keys("Enter");
    std::string s = console.wait_for("EXIT=");
    EXPECT_NE(s.find("Done\nEXIT=0"), std::string::npos) << s;
    EXPECT_EQ(s.find("Cannot open"), std::string::npos) << s;
    ASSERT_TRUE(dir.exists("out dir/old/out.dem")) << s;
    EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out dir/old/out.dem")));
}

// A window that the program opened itself was opened by a double-click or
// a drop, in a current folder that is seldom the input's: its run ends
// with the full path of the output before the key wait. Under cmd.exe,
// whose prompt shows the folder, it does not.
TEST(WindowsConsole, OwnWindowSaysWhereTheOutputWent) {
    SKIP_UNLESS_WINE_CONSOLE();
    for (WineConsole::Host host : {WineConsole::own_window, WineConsole::under_cmd}) {
        SCOPED_TRACE(host == WineConsole::under_cmd ? "under cmd.exe" : "in a window of its own");
        TempDir dir;
        dir.write("in.dem", fixtures::three_by_two());
        WineConsole console(dir, host);
        console.answer("in.dem", "out.dem");
        console.wait_for_last_line("Press any key to continue");
        console.keys("Enter");
        std::string s = console.wait_for("EXIT=");
        // Wine shows the root of the Linux file system as drive Z:.
        std::string folder = std::filesystem::canonical(dir.path()).string();
        std::replace(folder.begin(), folder.end(), '/', '\\');
        std::string wrote = host == WineConsole::own_window ? "brunavel: wrote Z:" + folder + "\\out.dem\n" : "";
        EXPECT_NE(s.find("max_elevation is:  400\n\n" + wrote + "Press any key to continue\nDone\nEXIT=0"),
                  std::string::npos)
            << s;
        EXPECT_TRUE(SameBytes(fixtures::checked_in("three-by-two.usgs"), dir.read("out.dem")));
    }
}

// A window that the program opened itself closes when it ends, so every
// ending waits for a key after its message, the end of console input
// (Ctrl-Z, Enter) included. Under cmd.exe, which keeps the window, it
// does not.
TEST(WindowsConsole, OwnWindowWaitsForAKeyAfterConsoleInputEnded) {
    SKIP_UNLESS_WINE_CONSOLE();
    const std::string ended = "brunavel: the answers ended before an input file was named; nothing was converted\n";
    for (WineConsole::Host host : {WineConsole::own_window, WineConsole::under_cmd}) {
        SCOPED_TRACE(host == WineConsole::under_cmd ? "under cmd.exe" : "in a window of its own");
        TempDir dir;
        WineConsole console(dir, host);
        console.wait_for("  Press any key to continue");
        if (host == WineConsole::own_window) {
            ASSERT_GT(console.converter_pid(), 0)
                << "no process under the pane runs brunavel.exe: its runner, " << std::getenv("BRUNAVEL_TEST_RUNNER")
                << ", starts it in a process of its own, with a console of another program's (for Wine, give its "
                   "64-bit loader: -DBRUNAVEL_WINE=/usr/lib/wine/wine64)\n"
                << console.screen();
        }
        console.keys("Enter");
        console.wait_for("for example: c:\\inputfile.dem");
        ASSERT_TRUE(console.ctrl_z());
        console.keys("Enter");
        if (host == WineConsole::under_cmd) {
            std::string s = console.wait_for("EXIT=");
            EXPECT_NE(s.find(ended + "EXIT=1"), std::string::npos) << s;
            continue;
        }
        std::string s = console.wait_for(ended + "Press any key to continue\n");
        ASSERT_NE(s.find(ended + "Press any key to continue\n"), std::string::npos) << s;
        EXPECT_TRUE(console.waits_for_a_key()) << "it did not wait for the key:\n" << console.screen();
        console.keys("x");
        s = console.wait_for("EXIT=");
        EXPECT_NE(s.find(ended + "Press any key to continue\nDone\nEXIT=1"), std::string::npos) << s;
    }
}

}  // namespace
