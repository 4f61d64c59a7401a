// The console's rules in-process: its input read by the form its first
// bytes give (a UTF-8 byte order mark left out, UTF-16LE and UTF-16BE
// after theirs read into UTF-8, anything else taken as the bytes it is),
// which reading of an answer that is not UTF-8 names the file meant, and
// the Tab of a Windows console. The whole dialogue on such answer files is
// in the end-to-end table and, for the code pages, the Windows tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/answer_text.h"
#include "console/completion.h"
#include "console/console.h"
#include "support/run.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::vector<std::string> lines_of(const std::string& input) {
    Console console = Console::scripted(input);
    std::vector<std::string> lines;
    for (std::string line; console.read_line(line);) lines.push_back(line);
    return lines;
}

TEST(ConsoleInput, IsReadInTheFormItsStartGives) {
    using namespace std::string_literals;
    // clang-format off
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"a UTF-8 mark at the start alone is left out", "\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b\n", {"a", "\xEF\xBB\xBF" "b"}},
        {"the start of a mark, and no more, is bytes", "\xEF\xBB", {"\xEF\xBB"}},
        {"FF alone is a byte", "\xFF", {"\xFF"}},
        {"FE alone is a byte", "\xFE", {"\xFE"}},
        {"FF FE at a later line is bytes", "a\n\xFF\xFE" "b\n", {"a", "\xFF\xFE" "b"}},
        {"a UTF-16BE mark and nothing more is no line", "\xFE\xFF", {}},
        {"UTF-16BE lines, CR LF and beyond ASCII", "\xFE\xFF\0a\0\r\0\n\0\xFC\x67\x71\0\n"s, {"a", "\xC3\xBC\xE6\x9D\xB1"}},
        {"a surrogate pair in UTF-16BE", "\xFE\xFF\xD8\x3D\xDD\xFA"s, {"\xF0\x9F\x97\xBA"}},
        {"a UTF-16BE high surrogate without its pair", "\xFE\xFF\xD8\x00\0b"s, {kReplacement + "b"}},
        {"an odd byte that ends UTF-16BE input", "\xFE\xFF\0a\0"s, {"a" + kReplacement}},
        {"a UTF-16LE mark and nothing more is no line", "\xFF\xFE", {}},
        {"UTF-16LE lines, CR LF and beyond ASCII", "\xFF\xFE" "a\0\r\0\n\0\xFC\0\x71\x67\n\0"s, {"a", "\xC3\xBC\xE6\x9D\xB1"}},
        {"a surrogate pair", "\xFF\xFE\x3D\xD8\xFA\xDD"s, {"\xF0\x9F\x97\xBA"}},
        {"a low surrogate alone", "\xFF\xFE\x00\xDC" "b\0"s, {kReplacement + "b"}},
        {"a high surrogate without its pair", "\xFF\xFE\x00\xD8" "b\0"s, {kReplacement + "b"}},
        {"a high surrogate that ends the input", "\xFF\xFE" "a\0\x00\xD8"s, {"a" + kReplacement}},
        {"an odd byte that ends the input", "\xFF\xFE" "a\0b"s, {"a" + kReplacement}},
        {"a NUL character stays in the line", "\xFF\xFE" "a\0\0\0b\0"s, {"a\0b"s}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines_of(c.input), c.lines);
    }
}

// A key wait on such input takes its empty line as on any other.
TEST(ConsoleInput, KeyWaitTakesAnEmptyUtf16Line) {
    using namespace std::string_literals;
    Console console = Console::scripted("\xFF\xFE\r\0\n\0a\0"s);
    console.wait_key();
    std::string line;
    ASSERT_TRUE(console.read_line(line));
    EXPECT_EQ(line, "a");
}

TEST(AnswerText, Utf8IsTold) {
    using namespace std::string_literals;
    // clang-format off
    struct Case {
        std::string text;
        bool utf8;
    } cases[] = {
        {"", true}, {"plain.dem", true}, {"a\0b"s, true},
        {"h\xC3\xB6he", true}, {"\xE6\xA8\x99", true}, {"\xF0\x9F\x97\xBA", true}, {"\xF4\x8F\xBF\xBF", true},
        {"M\xFCller", false},                  // cp1252's u with diaeresis
        {"M\x81ller", false},                  // cp437's
        {"\xC3", false}, {"\xE6\xA8", false},   // cut short
        {"\xC3\x28", false},                   // a lead byte without what follows
        {"\xC0\xAF", false}, {"\xE0\x80\xAF", false}, {"\xF0\x80\x80\xAF", false},  // longer than their shortest form
        {"\xED\xA0\x80", false},              // a surrogate
        {"\xF4\x90\x80\x80", false},          // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},      // five bytes
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(answer_text::is_utf8(c.text), c.utf8) << testing::PrintToString(c.text);
}

TEST(AnswerText, FolderOfAName) {
    EXPECT_EQ(answer_text::folder_of("C:\\My Data\\in.dem"), "C:\\My Data\\");
    EXPECT_EQ(answer_text::folder_of("usgs/in.dem"), "usgs/");
    EXPECT_EQ(answer_text::folder_of("C:in.dem"), "C:");
    EXPECT_EQ(answer_text::folder_of("in.dem"), "");
}

// The reading of an answer in the code pages that names the file: the
// console's, where that names something; the next where only it does;
// for a new name, the one whose folder exists where their folders differ,
// else the one an earlier answer was found in, else the console's.
TEST(AnswerText, TheReadingThatNamesTheFileIsChosen) {
    const std::set<std::string> on_disk = {"M\u00fcller.dem", "H\u00f6he\\", "in.dem", "data\\"};
    struct Case {
        const char* what;
        std::vector<std::string> readings;  // the console's code page, then ANSI
        std::optional<std::size_t> before;  // found in an earlier answer
        std::size_t chosen;
        std::optional<std::size_t> after;
    } cases[] = {
        {"the console's names a file", {"M\u00fcller.dem", "M\u2030ller.dem"}, std::nullopt, 0, 0},
        {"ANSI's alone names a file", {"M\u207fller.dem", "M\u00fcller.dem"}, std::nullopt, 1, 1},
        {"a file found outweighs an earlier answer", {"M\u00fcller.dem", "M\u2030ller.dem"}, 1, 0, 0},
        {"neither: the console's", {"M\u207fller.dem", "M\u00fcxller.dem"}, std::nullopt, 0, std::nullopt},
        {"neither: where the earlier answer was found", {"M\u207fller.dem", "M\u00fcxller.dem"}, 1, 1, 1},
        {"a new name in a folder that ANSI's alone names", {"H\u00f7he\\out.dem", "H\u00f6he\\out.dem"}, 0, 1, 1},
        {"a new name in a folder both name: the earlier answer's", {"data\\\u207f.dem", "data\\\u00fc.dem"}, 1, 1, 1},
        {"a new bare name: the earlier answer's", {"\u207f.dem", "\u00fc.dem"}, 1, 1, 1},
        {"a new bare name, no earlier answer: the console's",
         {"\u207f.dem", "\u00fc.dem"},
         std::nullopt,
         0,
         std::nullopt},
    };
    auto exists = [&](const std::string& name) { return on_disk.count(name) > 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<std::size_t> found = c.before;
        EXPECT_EQ(answer_text::chosen_reading(c.readings, exists, found), c.chosen);
        EXPECT_EQ(found, c.after);
    }
}

// Tab in a Windows console: each further Tab gives the next name that
// begins with the part typed, and then the first again; quotes typed are
// dropped; a folder gets its backslash; where nothing matches the line
// stays. (Going on into the folder, in a path of Windows, is typed into a
// Wine console: WindowsConsole.TabCompletesNamesAndQuotedPathsOpen.)
TEST(WindowsTab, CyclesThroughTheNamesAndGoesIntoAFolder) {
    testing_support::TempDir dir;
    dir.write("north a.dem", "");
    dir.write("north b.dem", "");
    std::filesystem::create_directories(dir / "out dir" / "old");
    const std::string at = dir.path().string() + "/";
    completion::NameCycle tab;
    std::string first = tab.next(at + "no");
    std::string second = tab.next(first);
    EXPECT_EQ((std::set<std::string>{first, second}), (std::set<std::string>{at + "north a.dem", at + "north b.dem"}));
    EXPECT_EQ(tab.next(second), first);
    completion::NameCycle quoted;
    EXPECT_EQ(quoted.next("\"" + at + "ou"), at + "out dir\\");
    completion::NameCycle none;
    EXPECT_EQ(none.next(at + "zz"), at + "zz");
}

}  // namespace
