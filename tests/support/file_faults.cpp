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
//   writers are gone, writes go on unpaced;
// - BRUNAVEL_PAUSE_AT=[after:]CALL[:NAME] with BRUNAVEL_PAUSE_FIFOS=DIR:
//   the converter stops once, before (or just after) its first call of
//   CALL (openat, linkat, renameat, renameat2, unlinkat, fchmod,
//   fdatasync) whose name, if NAME is given, ends in NAME: it writes a byte
//   into the FIFO DIR/paused and waits for one from DIR/go, so that a test
//   acts at that very moment (swaps a name, sends a signal) and then lets
//   it go on.

// open and open64 both, each defined as itself: whichever of them the
// converter calls (open64 on 32-bit systems, where the build asks for
// 64-bit offsets).
#undef _FILE_OFFSET_BITS

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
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

// A regular file open for writing, as the output is: not a standard
// stream, not the pacing FIFO.
bool written_file(int fd) {
    struct stat st;
    return fd > STDERR_FILENO && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
           (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
}

// Stops the converter at the call asked for by BRUNAVEL_PAUSE_AT, once:
// when is "before" or "after", name the name the call acts on (or none).
void pause_at(const char* call, const char* when, const char* name) {
    static bool paused = false;
    static const char* asked_for = std::getenv("BRUNAVEL_PAUSE_AT");
    if (paused || asked_for == nullptr || asked_for[0] == '\0') return;
    std::string spec = asked_for;
    std::string point_when = "before";
    if (spec.rfind("after:", 0) == 0) {
        point_when = "after";
        spec.erase(0, 6);
    }
    std::string point_name;
    if (std::size_t colon = spec.find(':'); colon != std::string::npos) {
        point_name = spec.substr(colon + 1);
        spec.erase(colon);
    }
    if (spec != call || point_when != when) return;
    if (!point_name.empty()) {
        std::size_t length = name == nullptr ? 0 : std::strlen(name);
        if (length < point_name.size() || point_name != name + length - point_name.size()) return;
    }
    paused = true;
    const std::string fifos = std::getenv("BRUNAVEL_PAUSE_FIFOS") ? std::getenv("BRUNAVEL_PAUSE_FIFOS") : "";
    static const auto open_call = real<OpenCall>("open");
    static const auto read_call = real<ssize_t (*)(int, void*, size_t)>("read");
    static const auto write_call = real<ssize_t (*)(int, const void*, size_t)>("write");
    static const auto close_call = real<int (*)(int)>("close");
    // The leave's FIFO first: a leave given at once is not lost with its
    // last writer.
    int go = open_call((fifos + "/go").c_str(), O_RDONLY | O_CLOEXEC);
    int paused_fifo = open_call((fifos + "/paused").c_str(), O_WRONLY | O_CLOEXEC);
    if (paused_fifo >= 0) {
        (void)write_call(paused_fifo, "p", 1);
        close_call(paused_fifo);
    }
    char leave;
    if (go >= 0) {
        (void)read_call(go, &leave, 1);
        close_call(go);
    }
}

// Each call with its pause before and after, errno kept across the one after.
template <typename Call>
auto paused_call(const char* name, const char* path, Call call) {
    pause_at(name, "before", path);
    auto result = call();
    int error = errno;
    pause_at(name, "after", path);
    errno = error;
    return result;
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

extern "C" int openat(int folder, const char* path, int flags, ...) {
    static const auto call = real<int (*)(int, const char*, int, ...)>("openat");
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, rest);
    va_end(rest);
    if (refused_unnamed(flags)) return -1;
    return paused_call("openat", path, [&] { return call(folder, path, flags, mode); });
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    static const auto call = real<int (*)(int, const char*, int, ...)>("openat64");
    va_list rest;
    va_start(rest, flags);
    mode_t mode = mode_of(flags, rest);
    va_end(rest);
    if (refused_unnamed(flags)) return -1;
    return paused_call("openat", path, [&] { return call(folder, path, flags, mode); });
}

extern "C" int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    static const auto call = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return paused_call("linkat", to, [&] { return call(from_folder, from, to_folder, to, flags); });
}

extern "C" int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    static const auto call = real<int (*)(int, const char*, int, const char*)>("renameat");
    return paused_call("renameat", to, [&] { return call(from_folder, from, to_folder, to); });
}

extern "C" int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    static const auto call = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return paused_call("renameat2", to, [&] { return call(from_folder, from, to_folder, to, flags); });
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
    static const auto call = real<int (*)(int, const char*, int)>("unlinkat");
    return paused_call("unlinkat", path, [&] { return call(folder, path, flags); });
}

extern "C" int fchmod(int fd, mode_t mode) {
    static const auto call = real<int (*)(int, mode_t)>("fchmod");
    return paused_call("fchmod", nullptr, [&] { return call(fd, mode); });
}

extern "C" int fdatasync(int fd) {
    static const auto call = real<int (*)(int)>("fdatasync");
    return paused_call("fdatasync", nullptr, [&] {
        if (!asked("BRUNAVEL_FAIL_FLUSH")) return call(fd);
        errno = EIO;
        return -1;
    });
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
