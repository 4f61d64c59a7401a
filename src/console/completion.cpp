// Tab's names and ~, as a POSIX line editor and a Windows console offer
// them, on the folder listings of the platform.

#include "console/completion.h"

#include <cstdlib>
#include <optional>

#include "platform/folders.h"

namespace completion {

namespace {

constexpr char kQuote = '"';

bool is_windows_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

std::string with_home_expanded(const std::string& name) {
    if (name.empty() || name[0] != '~') return name;
    std::size_t slash = name.find('/');
    // The name between ~ and the first slash: "~ab/x" has its slash at 3 and gives "ab"; "~/x"
    // gives an empty name.
    std::string user = name.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::optional<std::string> home = home_folder(user);
    if (!home) return name;
    return *home + (slash == std::string::npos ? std::string() : name.substr(slash));
}

std::vector<std::string> name_candidates(const std::string& typed) {
    std::size_t slash = typed.rfind('/');
    std::string folder = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string start = slash == std::string::npos ? typed : typed.substr(slash + 1);
    std::vector<std::string> candidates;
    // The expanded folder serves only the lookup; candidates keep the folder as typed, so a ~
    // stays in the line.
    for (const FolderEntry& entry : folder_entries(with_home_expanded(folder), start)) {
        if (entry.name[0] == '.' && start.empty()) continue;  // hidden unless asked for
        // Leaves out a name whose bytes do not convert to wide characters in the current locale.
        if (std::mbstowcs(nullptr, entry.name.c_str(), 0) == static_cast<std::size_t>(-1)) continue;
        candidates.push_back(folder + entry.name + (entry.is_folder ? "/" : ""));
    }
    return candidates;
}

std::string NameCycle::next(const std::string& typed) {
    // A lone folder match would only cycle to itself, so once it is shown the next call searches
    // inside it.
    bool into_folder = matches_.size() == 1 && !shown_.empty() && is_windows_separator(shown_.back());
    // Text that differs from what was last shown has been edited, and the old matches no longer
    // fit it.
    if (matches_.empty() || typed != shown_ || into_folder) {
        find(typed);
        next_ = 0;
    }
    if (matches_.empty()) return typed;
    shown_ = matches_[next_];
    // Wraps after the last match: with three, the index goes 0, 1, 2, 0.
    next_ = (next_ + 1) % matches_.size();
    return shown_;
}

void NameCycle::find(const std::string& typed) {
    matches_.clear();
    std::string text;
    for (char c : typed) {
        if (c != kQuote) text += c;
    }
    // Splits after the last separator, a colon included: "C:in" gives the folder "C:" and the
    // start "in".
    std::size_t part_start = text.size();
    while (part_start > 0 && !is_windows_separator(text[part_start - 1])) --part_start;
    std::string folder = text.substr(0, part_start);
    for (const FolderEntry& entry : folder_entries(folder, text.substr(part_start))) {
        matches_.push_back(folder + entry.name + (entry.is_folder ? "\\" : ""));
    }
}

}  // namespace completion
