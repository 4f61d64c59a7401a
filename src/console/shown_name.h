#pragma once

#include <string>
#include <string_view>

// A name as every message shows it, on both streams: each byte that would
// make a terminal act rather than show it (the C0 and C1 controls, DEL)
// and each byte that is no part of a UTF-8 character is written as an
// escape, \n or \033 as C writes them, so that a file named with a
// terminal's escape sequences cannot change the colours, the title or the
// screen of whoever reads the message. Letters of any script, blanks and
// backslashes (a Windows path's) stay as they are.
std::string shown_name(std::string_view name);
