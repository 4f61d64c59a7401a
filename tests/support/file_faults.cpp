// Preloaded into the converter by the tests (LD_PRELOAD), to give it the
// file systems and the failures it meets elsewhere:
// - BRUNAVEL_NO_TMPFILE=1: an open for a file without a name (O_TMPFILE)
//   fails with EOPNOTSUPP, as on a file system that has none (NFS, FAT);
// - BRUNAVEL_FAIL_CLOSE=1: the close of a regular file open for writing
//   (not a standard stream) fails with EIO once it has closed it, as a
//   network file system reports a write that failed late;
// - BRUNAVEL_FAIL_FLUSH=1: fdatasync fails with EIO, as a disk that cannot
//   write its cache does;
// - BRUNAVEL_PACE_WRITES=PATH: each write to a regular file open for
//   writing (not a standard stream) first takes one byte from the FIFO at
//   PATH, so that a test lets the output be written one buffer at a time,
//   and knows the converter to be waiting in between; once the FIFO's
//   writers are gone, writes go on unpaced.

// open and open64 both, each defined as itself: whichever of them the
// converter calls (open64 on 32-bit systems, where the build asks for
// 64-bit offsets).
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool asked(const char* name) {
    const char* given = std::getenv(name);
    return given != nullptr && given[0] == '1';
}

template <typename Call>
Call real(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// The mode argument that comes with O_CREAT and O_TMPFILE.
mode_t mode_of(int flags, va_list& rest) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

bool refused_unnamed(int flags) {
    if ((flags & O_TMPFILE) != O_TMPFILE || !asked("BRUNAVEL_NO_TMPFILE")) return false;
    errno = EOPNOTSUPP;
    return true;
}

using OpenCall = int (*)(const char*, int, ...);

// A regular file open for writing alone, as the output is: not a standard
// stream, not the pacing FIFO.
bool written_file(int fd) {
    struct stat st;
    return fd > STDERR_FILENO && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           (fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY;
}

// Waits for the test's leave to write, if it paces the writes.
void wait_for_leave() {
    static const char* pace = std::getenv("BRUNAVEL_PACE_WRITES");
    if (pace == nullptr || pace[0] == '\0') return;
    static const int fifo = real<OpenCall>("open")(pace, O_RDONLY | O_CLOEXEC);
    char leave;
    if (fifo >= 0) (void)read(fifo, &leave, 1);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    static const auto call = real<OpenCall>("open");
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, rest);
    va_end(rest);
    return refused_unnamed(flags) ? -1 : call(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static const auto call = real<OpenCall>("open64");
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, rest);
    va_end(rest);
    return refused_unnamed(flags) ? -1 : call(path, flags, mode);
}

extern "C" int fdatasync(int fd) {
    static const auto call = real<int (*)(int)>("fdatasync");
    if (!asked("BRUNAVEL_FAIL_FLUSH")) return call(fd);
    errno = EIO;
    return -1;
}

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
    static const auto call = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (written_file(fd)) wait_for_leave();
    return call(fd, bytes, size);
}

extern "C" int close(int fd) {
    static const auto call = real<int (*)(int)>("close");
    bool fail = asked("BRUNAVEL_FAIL_CLOSE") && written_file(fd);
    int closed = call(fd);
    if (closed != 0 || !fail) return closed;
    errno = EIO;
    return -1;
}
