// The console's input read by the form its first bytes give: a UTF-8 byte
// order mark left out, UTF-16LE after its mark read into UTF-8, and
// anything else taken as the bytes it is. The whole dialogue on such
// answer files is in the end-to-end table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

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
        {"FE FF is no mark of ours", "\xFE\xFF" "a\n", {"\xFE\xFF" "a"}},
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

}  // namespace
