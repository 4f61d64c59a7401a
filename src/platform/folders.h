#pragma once

#include <optional>
#include <string>
#include <vector>

// What a folder holds and where a user's home folder is, as the system
// tells it: for the completion of a name and for ~ (src/console), and for
// telling in which code page an answer names an existing file. One file
// for each platform: folders_posix.cpp, folders_windows.cpp.

struct FolderEntry {
    std::string name;  // in the folder, without it
    bool is_folder = false;
};

// The entries of folder (the current folder for "", else a name that ends
// with its separator, as "data/" or "C:\\data\\") whose names begin with
// beginning, by the system's rule for letter case (exact on POSIX, as
// NTFS compares on Windows), but for "." and ".."; on Windows in the order
// that dir shows them. Nothing when the folder cannot be read.
std::vector<FolderEntry> folder_entries(const std::string& folder, const std::string& beginning);

// The home folder of user, or of the user running the program for "": from
// HOME, else from the user database. None when not known (Windows has no
// such rule).
std::optional<std::string> home_folder(const std::string& user);

// Whether name names a file, a folder or a device that exists.
bool name_exists(const std::string& name);
