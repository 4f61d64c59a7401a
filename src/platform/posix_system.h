#pragma once

// What the terminal, the line editor and the two files share on POSIX
// systems. Included by the POSIX sources only.

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_identity.h"

namespace posix_system {

// A system call made again for as long as a signal interrupts it.
template <typename Call>
auto retry_interrupted(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// The next byte of the key press being read from the terminal fd, waited
// for a moment only; -1 when none came in time.
int next_byte_of_key(int fd);

inline FileIdentity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

// Whether name in the folder open at folder (AT_FDCWD: the current one)
// names the regular file of this identity, itself and not through a link.
// Async-signal-safe.
inline bool names_file(int folder, const char* name, const FileIdentity& identity) {
    struct stat st;
    return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           identity_of(st).same_file(identity);
}

// Removes that file only if name still names it. Async-signal-safe.
inline bool remove_if_same(int folder, const char* name, const FileIdentity& identity) {
    return names_file(folder, name, identity) && unlinkat(folder, name, 0) == 0;
}

}  // namespace posix_system
