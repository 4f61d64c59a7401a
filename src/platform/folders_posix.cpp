// What a folder holds, a user's home folder and whether a name exists, on
// POSIX systems: readdir, stat, HOME and the user database.

#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"

std::vector<FolderEntry> folder_entries(const std::string& folder, const std::string& beginning) {
    std::vector<FolderEntry> entries;
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return entries;
    while (const dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name.compare(0, beginning.size(), beginning) != 0) continue;
        struct stat st;
        bool is_folder = stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({name, is_folder});
    }
    closedir(d);
    return entries;
}

// As a shell expands ~: HOME, and the user database where it is not set.
std::optional<std::string> home_folder(const std::string& user) {
    const char* home = nullptr;
    if (user.empty()) {
        home = std::getenv("HOME");
        if (home == nullptr) {
            const passwd* me = getpwuid(getuid());
            if (me != nullptr) home = me->pw_dir;
        }
    } else if (const passwd* owner = getpwnam(user.c_str())) {
        home = owner->pw_dir;
    }
    if (home == nullptr) return std::nullopt;
    return home;
}

bool name_exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}
