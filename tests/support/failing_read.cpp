// Preloaded into the converter by the tests (LD_PRELOAD): read() from a
// regular file other than the standard streams fails with EIO once
// BRUNAVEL_FAIL_READ_AFTER bytes have been read from such files, as a disk
// with a bad sector does. The read that reaches the limit is cut short at it.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

long long limit() {
    static const long long bytes = [] {
        const char* given = std::getenv("BRUNAVEL_FAIL_READ_AFTER");
        return given != nullptr ? std::atoll(given) : -1;
    }();
    return bytes;
}

long long done = 0;

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "read"));
    struct stat st;
    if (fd <= STDERR_FILENO || limit() < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return real(fd, buffer, size);
    }
    if (done >= limit()) {
        errno = EIO;
        return -1;
    }
    if (static_cast<long long>(size) > limit() - done) size = static_cast<size_t>(limit() - done);
    ssize_t n = real(fd, buffer, size);
    if (n > 0) done += n;
    return n;
}
