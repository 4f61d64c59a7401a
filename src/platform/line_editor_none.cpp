// A build without line editing (-DBRUNAVEL_LINE_EDITING=OFF, for systems
// without libedit): the answers are read from a terminal as from a pipe,
// a line at a time, edited only as the terminal's own line mode allows.

#include "platform/console.h"

int Console::edit_line(std::string&) { return -1; }
