// Answer files as Windows programs save them, read by brunavel.exe under
// Wine: UTF-16BE after its byte order mark, and answers that are not UTF-8
// in the code page that names the file: cmd.exe's echo writes the
// console's, Notepad's "ANSI" the ANSI one (1252). A program without a
// console reads the ANSI code page first, then the OEM one (437). Wine
// takes its code pages from the locale, here C.UTF-8 (which also lets it
// read the UTF-8 names of the Linux folders); a console's own code page is
// set with chcp.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/processes.h"
#include "support/reasons.h"
#include "support/run.h"
#include "support/same_bytes.h"
#include "support/tmux.h"
#include "support/transcript.h"

namespace {

using testing_support::RunResult;
using testing_support::SameBytes;
using testing_support::shell_quoted;
using testing_support::TempDir;

#define SKIP_UNLESS_WINDOWS_BUILD()                                                                        \
    if (!testing_support::runs_windows_build()) {                                                          \
        GTEST_SKIP() << "for the Windows build under Wine (ctest -L windows sets BRUNAVEL_TEST_PLATFORM)"; \
    }

// The locale that Wine reads the Linux names in, and takes the code pages
// 437 (OEM) and 1252 (ANSI) from.
const testing_support::RunOptions kCodePages437And1252 = testing_support::RunOptions().set("LC_ALL", "C.UTF-8");

// "Müller höhe.dem" and the names of its conversion, in UTF-8 (the names
// on the disk), cp1252 and cp437.
const std::string kName = "M\xC3\xBCller h\xC3\xB6he.dem";
const std::string kOutput = "M\xC3\xBCller h\xC3\xB6he.usgs.dem";
const std::string kAnsiName = "M\xFCller h\xF6he.dem";
const std::string kAnsiOutput = "M\xFCller h\xF6he.usgs.dem";
const std::string kOemName = "M\x81ller h\x94he.dem";
const std::string kOemOutput = "M\x81ller h\x94he.usgs.dem";

// text in UTF-16BE after its byte order mark.
std::string utf16be_file(std::u16string_view text) {
    std::string bytes = "\xFE\xFF";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// Without a console: a name that names nothing is read in the ANSI code
// page, as the message shows it; a new output's name in the code page that
// an earlier answer was found in, or that names its folder, else the ANSI
// one.
TEST(WindowsAnswers, ReadInTheCodePageThatNamesTheFile) {
    SKIP_UNLESS_WINDOWS_BUILD();
    struct Case {
        const char* what;
        std::string input_name;  // the fixture is written under this name
        std::string script;
        std::vector<std::string> input_failures;
        std::string err;
        std::string output_name;
    } cases[] = {
        {"Notepad's ANSI", kName, kAnsiName + "\r\n" + kAnsiOutput + "\r\n", {}, "", kOutput},
        {"cmd.exe's echo, in the OEM code page", kName, kOemName + "\r\n" + kOemOutput + "\r\n", {}, "", kOutput},
        {"UTF-16BE after its mark: key waits and names beyond ASCII",
         "h\xC3\xB6he-\xE6\xA8\x99\xE9\xAB\x98.dem",
         utf16be_file(u"\r\nh\u00F6he-\u6A19\u9AD8.dem\r\nsortie-\u00E9t\u00E9.dem\r\n\r\n"),
         {},
         "",
         "sortie-\xC3\xA9t\xC3\xA9.dem"},
        {"a pasted name in quotes", kName, "\"" + kAnsiName + "\"\r\nout.dem\r\n", {}, "", "out.dem"},
        {"a name of nothing, in the ANSI code page",
         "in.dem",
         "M\xFCller.dem\r\nin.dem\r\nout.dem\r\n",
         {"M\xC3\xBCller.dem"},  // not "M\u207fller.dem", as 437 reads it
         transcript::why_not_open("M\xC3\xBCller.dem", testing_support::said(testing_support::kFileNotFound)),
         "out.dem"},
        {"a new output in a folder that only the OEM reading names",
         "in.dem",
         "in.dem\r\n\x81"
         "ber\\out.dem\r\n",
         {},
         "",
         "\xC3\xBC"
         "ber/out.dem"},
        {"a new output after an input found in the OEM code page",
         kName,
         kOemName + "\r\nM\x81ller.usgs.dem\r\n",
         {},
         "",
         "M\xC3\xBCller.usgs.dem"},
        {"a new output, and nothing to tell: the ANSI code page",
         "in.dem",
         "in.dem\r\nM\xFCller.usgs.dem\r\n",
         {},
         "",
         "M\xC3\xBCller.usgs.dem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(c.input_name, fixtures::three_by_two());
        std::filesystem::create_directory(dir /
                                          "\xC3\xBC"
                                          "ber");  // "über"
        RunResult r = testing_support::run_brunavel(dir, c.script, kCodePages437And1252);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(SameBytes(transcript::whole_run(transcript::three_by_two_header_echo(),
                                                    transcript::three_by_two_corner_echo(),
                                                    transcript::input_asked(c.input_failures)),
                              r.out));
        ASSERT_TRUE(dir.exists(c.output_name));
        EXPECT_TRUE(SameBytes(fixtures::three_by_two_usgs(), dir.read(c.output_name)));
    }
}

// In a console whose code page chcp set to 850, where the OEM code page is
// 437: cmd.exe's echo writes "Søndre" as S 9B ndre, which 437 reads as
// "S¢ndre" and 1252 as "S›ndre": the console's own code page names the file.
TEST(WindowsConsole, AnswersInTheConsolesCodePage) {
    SKIP_UNLESS_WINDOWS_BUILD();
    if (!testing_support::have_tmux()) GTEST_SKIP() << "tmux is missing (apt-get install tmux): no console";
    TempDir dir;
    dir.write("S\xC3\xB8ndre.dem", fixtures::three_by_two());
    dir.write("answers.txt", std::string("S\x9Bndre.dem\r\nS\x9Bndre.usgs.dem\r\n"));
    std::string wine = shell_quoted(std::getenv("BRUNAVEL_TEST_RUNNER"));
    std::string command =
        "cd " + shell_quoted(dir.path().string()) + " && cp " + shell_quoted(std::getenv("BRUNAVEL_TEST_BINARY")) +
        " brunavel.exe && LC_ALL=C.UTF-8 " +
        testing_support::with_default_signals(wine + " cmd /c " +
                                              shell_quoted("chcp 850 >nul & brunavel.exe < answers.txt")) +
        "; echo EXIT=$?; exec sleep 600";
    testing_support::TmuxPane console(command, 100, 60, 30);
    std::string s = console.wait_for("EXIT=");
    EXPECT_NE(s.find("Done\nEXIT=0"), std::string::npos) << s;
    EXPECT_EQ(s.find("Cannot open"), std::string::npos) << s;
    ASSERT_TRUE(dir.exists("S\xC3\xB8ndre.usgs.dem")) << s;
    EXPECT_TRUE(SameBytes(fixtures::three_by_two_usgs(), dir.read("S\xC3\xB8ndre.usgs.dem")));
}

}  // namespace
