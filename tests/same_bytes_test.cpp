// What a failed comparison of two files prints: where they part, in a few
// lines, however large the files are.

#include <gtest/gtest.h>

#include <string>

#include "support/same_bytes.h"

namespace {

using testing_support::first_difference;

TEST(SameBytes, ShowsWhereTheyPartAndTheSizesNotTheFiles) {
    const std::string record(1022, ' ');
    // 1022 blanks and the line end make 1024 bytes, so big holds 1024 + 5,000,000 = 5,001,024 and
    // its second line starts at byte 1024.
    const std::string big = record + "\r\n" + std::string(5'000'000, '7');
    struct Case {
        const char* what;
        std::string expected, actual, shown;
    } cases[] = {
        {"the same", "abc", "abc", ""},
        {"a byte changed on the second line", "ab\r\ncdef", "ab\r\ncdXf",
         "first difference at byte 6 (line 2, column 3); expected 8 bytes, actual 8\n"
         "  before it, in both: \"ab\\r\\ncd\"\n"
         "  expected from it:   \"ef\"\n"
         "  actual from it:     \"Xf\""},
        {"the actual cut short", "abc", "ab",
         "first difference at byte 2 (line 1, column 3); expected 3 bytes, actual 2\n"
         "  before it, in both: \"ab\"\n"
         "  expected from it:   \"c\"\n"
         "  actual from it:     (the end)"},
        {"a 5 MB file where a short one was expected", "earlier", big,
         "first difference at byte 0 (line 1, column 1); expected 7 bytes, actual 5001024\n"
         "  before it, in both: \"\"\n"
         "  expected from it:   \"earlier\"\n"
         "  actual from it:     \"                                \""},
        {"a byte in the second record, 32 bytes either side, escaped", big,
         record + "\r\n" + std::string(10, '7') + "\x01" + std::string(4'999'989, '7'),
         "first difference at byte 1034 (line 2, column 11); expected 5001024 bytes, actual 5001024\n"
         "  before it, in both: \"                    \\r\\n7777777777\"\n"
         "  expected from it:   \"77777777777777777777777777777777\"\n"
         "  actual from it:     \"\\x017777777777777777777777777777777\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(first_difference(c.expected, c.actual), c.shown);
        // The comparison must agree with the text: true just when there is no difference to show.
        EXPECT_EQ(static_cast<bool>(testing_support::SameBytes(c.expected, c.actual)), c.shown.empty());
    }
}

}  // namespace
