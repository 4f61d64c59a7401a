#pragma once

// What the console and the two files share on POSIX systems. Included by
// the POSIX sources only.

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>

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

inline FileIdentity identity_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

}  // namespace posix_system
