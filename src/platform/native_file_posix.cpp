// The files' system calls on POSIX systems. A regular output file is
// written under a name of its own beside the file it replaces, and renamed
// into its place in one step once it is whole.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/native_file.h"
#include "platform/posix_system.h"

namespace {

constexpr mode_t kCreateMode = 0666;  // less the umask
constexpr mode_t kPermissionBits = 07777;
// The staged file's name in the output's folder: hidden, and made unique by mkostemp.
constexpr const char* kStagedName = ".brunavel-XXXXXX";
constexpr int kMaxLinks = 40;  // as the kernel's own limit on links followed in one path

int fd_of(NativeFile::Handle handle) { return static_cast<int>(handle); }

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name with every link in its last part followed, so that the file it
// names is replaced and the link kept; a link that leads nowhere gives the
// name it leads to. Empty, with errno set, on a loop.
std::string follow_links(std::string path) {
    for (int followed = 0; followed <= kMaxLinks; ++followed) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    errno = ELOOP;
    return {};
}

// What a plain open of path for writing, creating it if missing, would say:
// 0 when it would open, and otherwise its error. A file made to find out is
// removed at once. fills st with the existing file's state.
int plain_open_refusal(const std::string& path, bool exists, struct stat& st) {
    int flags = O_WRONLY | O_CLOEXEC | (exists ? 0 : O_CREAT | O_EXCL);
    int fd = posix_system::retry_interrupted([&] { return ::open(path.c_str(), flags, kCreateMode); });
    if (fd < 0) return errno;
    int reason = fstat(fd, &st) == 0 ? 0 : errno;
    ::close(fd);
    if (!exists) unlink(path.c_str());
    return reason;
}

}  // namespace

bool NativeFile::open_for_reading(const std::string& name, std::string& error) {
    close();
    int fd = posix_system::retry_interrupted([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    int reason = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (reason != 0) {
        error = std::strerror(reason);
        ::close(fd);
        return false;
    }
    identity_ = posix_system::identity_of(st);
    if (S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
    handle_ = fd;
    return true;
}

std::ptrdiff_t NativeFile::read(std::uint8_t* buffer, std::size_t size, std::string& error) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::read(fd_of(handle_), buffer, size); });
    if (n < 0) error = std::strerror(errno);
    return n;
}

NativeFile::WriteOpen NativeFile::open_for_writing(const std::string& name, const FileIdentity& not_this,
                                                   std::string& error) {
    close();
    target_path_ = follow_links(name);
    if (target_path_.empty()) {
        error = std::strerror(errno);
        return WriteOpen::failed;
    }
    struct stat st;
    bool exists = stat(target_path_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) {
        error = std::strerror(errno);
        return WriteOpen::failed;
    }
    // A FIFO, a terminal, a device: written as it is, never replaced. So is
    // a name of the system's own for one (/dev/stdout, /proc/self/fd/1),
    // whatever it stands for: a staged file renamed onto what a descriptor
    // leads to would not be what the descriptor writes to.
    bool system_name = name.starts_with("/dev/") || name.starts_with("/proc/");
    if ((exists && !S_ISREG(st.st_mode)) || system_name) {
        int fd = posix_system::retry_interrupted([&] {
            return ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kCreateMode);
        });
        if (fd < 0 || fstat(fd, &st) != 0) {
            error = std::strerror(errno);
            if (fd >= 0) ::close(fd);
            return WriteOpen::failed;
        }
        if (posix_system::identity_of(st).same_file(not_this)) {
            ::close(fd);
            return WriteOpen::is_input;
        }
        // What a descriptor leads to is written from its start, as a plain
        // open for writing would.
        if (S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(fd, 0) != 0) {
            error = std::strerror(errno);
            ::close(fd);
            return WriteOpen::failed;
        }
        handle_ = fd;
        return WriteOpen::opened;
    }
    if (int reason = plain_open_refusal(target_path_, exists, st)) {
        error = std::strerror(reason);
        return WriteOpen::failed;
    }
    if (exists && posix_system::identity_of(st).same_file(not_this)) return WriteOpen::is_input;

    std::string staged = folder_of(target_path_) + "/" + kStagedName;
    int fd = mkostemp(staged.data(), O_CLOEXEC);
    struct stat made;
    if (fd < 0 || fstat(fd, &made) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
            unlink(staged.c_str());
        }
        return WriteOpen::failed;
    }
    // The mode of the file replaced, or the one the probe was created with
    // (0666 less the umask, or what the folder's default ACL gives).
    fchmod(fd, st.st_mode & kPermissionBits);
    if (exists && st.st_gid != made.st_gid) {
        int kept_group = fchown(fd, static_cast<uid_t>(-1), st.st_gid);  // allowed or not: the mode stands
        (void)kept_group;
        fchmod(fd, st.st_mode & kPermissionBits);  // a change of group drops set-id bits
    }
    staged_ = true;
    replaces_existing_ = exists;
    staged_name_ = staged;
    identity_ = posix_system::identity_of(made);
    handle_ = fd;
    return WriteOpen::opened;
}

std::ptrdiff_t NativeFile::write(const char* bytes, std::size_t size, std::string& error) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::write(fd_of(handle_), bytes, size); });
    if (n > 0) return n;
    error = std::strerror(n < 0 ? errno : EIO);
    return -1;
}

bool NativeFile::put_in_place(std::string& error) {
    if (!close(error)) return false;
    if (::rename(staged_name_.c_str(), target_path_.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

bool NativeFile::close(std::string& error) {
    if (handle_ == kNone) return true;
    int closed = ::close(fd_of(handle_));
    handle_ = kNone;
    if (closed == 0) return true;
    error = std::strerror(errno);
    return false;
}

bool NativeFile::remove_staged() {
    return staged_ && posix_system::remove_if_same(staged_name_.c_str(), identity_);
}
