#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The rules of Tab and of ~ in an answer, on what the system says a folder
// holds (platform/folders.h). The whole answer is one file name, blanks
// and all, so a completed name is put in as it is, with nothing quoted.
namespace completion {

// A leading ~ or ~user, up to the first '/', as a shell expands it. A name
// whose user is not known stays as it is. (A line typed at a POSIX
// terminal.)
std::string with_home_expanded(const std::string& name);

// What a POSIX line editor offers for the line typed so far: the entries
// of its folder (the current one for a bare name; ~ as a shell expands it)
// that begin with its last part, hidden ones (a leading '.') only when
// that part begins with '.'; a folder gets its '/', so that completion can
// go on into it, and a file nothing, since a blank after it would be part
// of the name. A name that is no text in the terminal's character set
// (not UTF-8, read in C.UTF-8) cannot be shown or edited, and would take
// the typed part with it: it is not offered.
std::vector<std::string> name_candidates(const std::string& typed);

// Tab in a Windows console, as cmd.exe completes: the first entry of the
// folder typed whose name begins with the last part typed, ignoring case,
// then the next on each further Tab, in the order of dir on NTFS. Quotes
// typed before it are dropped, as a Windows name holds none. A folder gets
// its backslash, and the next Tab goes on inside it once it was the only
// match. One for each line typed.
class NameCycle {
public:
    // What the line becomes when Tab is pressed after typed.
    std::string next(const std::string& typed);

private:
    void find(const std::string& typed);

    std::vector<std::string> matches_;
    std::size_t next_ = 0;
    std::string shown_;  // the line as the last Tab left it
};

}  // namespace completion
