// The rules of file names, in-process: what Windows does not take as a
// file's name though it opens something under it.

#include <gtest/gtest.h>

#include <string>

#include "platform/file_names.h"

namespace {

// A device name counts in either case and with whatever follows its first dot: "Con.txt.dem" is
// reserved like "con", and so is "aux .dem" with its blank. The match is on the whole stem, so
// "console.dem" and "com10.dem" pass.
TEST(FileNames, WindowsReservedDevicesAndColonsAreTold) {
    using Broken = WindowsNameRule::Broken;
    struct Case {
        std::string name;
        // Matters for the bare name only: "NUL" passes with true and "nul" is reserved with false,
        // while "nul.dem" is reserved even with true.
        bool nul_alone_is_allowed;
        // A colon passes after a single drive letter, as in "C:out.dem", but not after a digit or
        // later in the name.
        Broken broken;
        // The piece after the last slash or backslash, expected even when no rule is broken.
        std::string part;
    } cases[] = {
        {"out.dem", true, Broken::none, "out.dem"},
        {"C:\\My Data\\aux.dem", true, Broken::reserved_device, "aux.dem"},
        {"com1.dem", true, Broken::reserved_device, "com1.dem"},
        {"LPT9", true, Broken::reserved_device, "LPT9"},
        {"con", false, Broken::reserved_device, "con"},
        {"Con.txt.dem", true, Broken::reserved_device, "Con.txt.dem"},
        {"aux .dem", true, Broken::reserved_device, "aux .dem"},
        {"prn.", true, Broken::reserved_device, "prn."},
        {"dir/CONOUT$", true, Broken::reserved_device, "CONOUT$"},
        {"NUL", true, Broken::none, "NUL"},
        {"nul", false, Broken::reserved_device, "nul"},
        {"nul.dem", true, Broken::reserved_device, "nul.dem"},
        {"com0.dem", true, Broken::none, "com0.dem"},
        {"com10.dem", true, Broken::none, "com10.dem"},
        {"console.dem", true, Broken::none, "console.dem"},
        {"auxiliary\\data.dem", true, Broken::none, "data.dem"},
        {"\\\\.\\COM1", true, Broken::none, "COM1"},
        {"C:\\My Data\\ab:c.dem", true, Broken::colon, "ab:c.dem"},
        {"a:\\outfile.dem", true, Broken::none, "outfile.dem"},
        {"C:out.dem", true, Broken::none, "C:out.dem"},
        {"\\\\?\\C:\\out.dem", true, Broken::none, "out.dem"},
        {"1:out.dem", true, Broken::colon, "1:out.dem"},
        {"out.dem:stream", true, Broken::colon, "out.dem:stream"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, as all rows share the same two checks.
        SCOPED_TRACE(c.name);
        WindowsNameRule rule = windows_name_rule(c.name, c.nul_alone_is_allowed);
        EXPECT_EQ(rule.broken, c.broken);
        EXPECT_EQ(rule.part, c.part);
    }
}

}  // namespace
