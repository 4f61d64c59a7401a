// The input file's system calls on POSIX systems.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input/input_file.h"

// Opens, reads and closes one descriptor kept in native_, which is set only once the open and the
// directory check have succeeded; a failure leaves the system's reason as text.
bool InputFile::open_native(const std::string& name) {
    int fd;
    do {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        open_error_ = std::strerror(errno);
        return false;
    }
    struct stat st;
    // A read-only open succeeds on a directory, so its mode is tested here and gives EISDIR; pipes
    // and devices pass.
    int reason = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (reason != 0) {
        open_error_ = std::strerror(reason);
        ::close(fd);
        return false;
    }
    identity_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
    native_ = fd;
    return true;
}

std::ptrdiff_t InputFile::read_native(std::uint8_t* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(static_cast<int>(native_), buffer, size);
    } while (n < 0 && errno == EINTR);
    // A count of 0, the end of the file, is returned without setting an error text.
    if (n < 0) read_error_ = std::strerror(errno);
    return n;
}

void InputFile::close_native() { ::close(static_cast<int>(native_)); }
