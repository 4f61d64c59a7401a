// The escapes of names in messages, in-process: what a terminal would act
// on is shown as an escape, every letter as it is.

#include <gtest/gtest.h>

#include <string>

#include "console/shown_name.h"

namespace {

// Control characters with a letter escape, such as \n or \a, are shown by it, other escaped bytes
// as three octal digits: ESC becomes \033. The fixed width keeps a following digit apart, as in
// \2332J. Bytes that don't form valid UTF-8 are escaped one by one, so the cut E2 9C gives
// \342\234. Backslashes in a name are not doubled.
TEST(ShownName, EscapesWhatATerminalActsOnAndKeepsEveryLetter) {
    struct Case {
        const char* what;
        // A std::string, not a pointer, so that a name can hold a NUL; that case passes its length
        // of 5 explicitly.
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain", "out.dem", "out.dem"},
        {"a Windows path, blanks and backslashes", "C:\\My Data\\out.dem", "C:\\My Data\\out.dem"},
        {"letters of other scripts", "Müller höhe ✓ 東京.dem", "Müller höhe ✓ 東京.dem"},
        {"a colour escape", "nope\033[31mRED.dem", "nope\\033[31mRED.dem"},
        {"a title and a cleared screen", "\033]0;x\a\033[2J", "\\033]0;x\\a\\033[2J"},
        {"line ends and a tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
        {"NUL, DEL and backspace", std::string("a\0b\x7F\b", 5), "a\\000b\\177\\b"},
        {"a C1 control (CSI, U+009B)",
         "x\xC2\x9B"
         "2J",
         "x\\302\\2332J"},
        {"the last C1 control and the first letter after", "\xC2\x9F\xC2\xA0", "\\302\\237\xC2\xA0"},
        {"Latin-1 bytes, not UTF-8", "M\xFCller", "M\\374ller"},
        {"a cut character at the end", "ab\xE2\x9C", "ab\\342\\234"},
        {"an overlong slash", "\xC0\xAF", "\\300\\257"},
        {"a surrogate", "\xED\xA0\x80", "\\355\\240\\200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown_name(c.name), c.shown);
    }
}

}  // namespace
