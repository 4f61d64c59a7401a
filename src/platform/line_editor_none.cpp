// No line editor of the system's: a build without line editing
// (-DBRUNAVEL_LINE_EDITING=OFF, for systems without libedit), where the
// answers are read from a terminal as from a pipe, a line at a time,
// edited only as the terminal's own line mode allows; and Windows, whose
// console edits the line itself (terminal_windows.cpp).

#include "platform/line_editor.h"

int line_editor::edit_line(int, int, std::string&, const Rules&) { return -1; }
