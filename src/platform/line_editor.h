#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

// The system's line editor on a terminal (libedit on POSIX systems,
// line_editor_posix.cpp; none in a build without it, or on Windows, whose
// console edits lines itself: line_editor_none.cpp), run by the rules that
// the console gives it.
namespace line_editor {

// A key sequence and the editor command it runs.
struct Binding {
    std::string_view sequence;
    std::string_view command;
};

struct Rules {
    terminal::WholeKey whole_key;                       // the bytes of one key press
    std::function<bool(std::string_view key)> dropped;  // a key press never given to the editor
    std::vector<Binding> bindings;                      // bound before the user's own (~/.editrc)
    // The names that Tab offers for the line typed so far.
    std::function<std::vector<std::string>(const std::string& typed)> candidates;
};

// A line typed at the terminal in, shown on out: 1 with the line (its line
// end not included), 0 at the end of input (the line on the screen is
// ended), -1 where there is no editor and the line is read as from a pipe.
// On Ctrl-C or a closed terminal the editor puts the terminal back and the
// program ends with the signal.
int edit_line(int in, int out, std::string& line, const Rules& rules);

}  // namespace line_editor
