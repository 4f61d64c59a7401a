// The input file's system calls on POSIX systems.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/input_file.h"
#include "platform/posix_system.h"

// On failure open_error_ holds the reason and no descriptor stays open; native_ is set only on
// success.
bool InputFile::open_native(const std::string& name) {
    int fd = posix_system::retry_interrupted([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
        open_error_ = std::strerror(errno);
        return false;
    }
    struct stat st;
    // Opening a directory read-only succeeds on POSIX, so it is turned away here with EISDIR
    // rather than at the first read.
    int reason = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (reason != 0) {
        open_error_ = std::strerror(reason);
        ::close(fd);
        return false;
    }
    identity_ = posix_system::identity_of(st);
    // Pipes and terminals have no meaningful st_size, so size_ is left untouched for them.
    if (S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
    native_ = fd;
    return true;
}

// Returns the bytes read, possibly fewer than size, 0 at the end, or -1 with read_error_ set.
std::ptrdiff_t InputFile::read_native(std::uint8_t* buffer, std::size_t size) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::read(static_cast<int>(native_), buffer, size); });
    if (n < 0) read_error_ = std::strerror(errno);
    return n;
}

void InputFile::close_native() { ::close(static_cast<int>(native_)); }
