// The full path of a name on POSIX systems: a relative name is taken from
// the current folder, as open takes it.

#include <cerrno>
#include <unistd.h>

#include "platform/full_path.h"

std::string full_path(const std::string& name) {
    if (name.empty() || name.front() == '/') return name;
    std::string folder(4096, '\0');
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return name;
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder + (folder.ends_with('/') ? "" : "/") + name;
}
