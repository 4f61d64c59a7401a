// The files' system calls on Linux: POSIX calls, and Linux's own where
// they make a staged output safer (O_TMPFILE, the names of /proc). A
// regular output file is written beside the file it replaces, in the same
// folder, and put in its place in one step once it is whole: where the
// file system allows it (O_TMPFILE: tmpfs, ext4, XFS, Btrfs), the file
// written has no name until then, so that not even a kill that no handler
// sees leaves anything behind; elsewhere it is written under a name of its
// own, which begins with the output's (".out.usgs.brunavel-XXXXXX", as
// rsync names its temporary files).

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/interrupt.h"
#include "platform/file_names.h"
#include "platform/native_file.h"
#include "platform/posix_system.h"

namespace {

constexpr mode_t kCreateMode = 0666;  // less the umask, or what the folder's default ACL gives
constexpr mode_t kPermissionBits = 07777;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on links followed in one path
// A staged file's name: '.', the output's own name, this mark, and letters
// that make it unique; within the longest name a folder holds.
constexpr const char* kStagedMark = ".brunavel-";
constexpr int kUniqueLetters = 6;
constexpr std::size_t kMaxName = NAME_MAX;
constexpr int kStagedAttempts = 100;

int fd_of(NativeFile::Handle handle) { return static_cast<int>(handle); }

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The name of the kernel's own for an open descriptor, through which a file
// without a name is given one.
std::string descriptor_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

OutputTarget& failed(OutputTarget& target, int error) {
    target.error = std::strerror(error);
    return target;
}

// Whether the link at path is one of the kernel's own: those of /proc
// (/proc/self, /proc/PID/fd/N) lead to what a process has open, not to a name.
bool is_system_link(const std::string& path) {
    struct statfs fs;
    return statfs(folder_of(path).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Where the link at path leads, resolved against the link's own folder;
// empty, with errno set, when it cannot be read.
std::string link_target(const std::string& path) {
    std::string target(PATH_MAX, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return {};
    target.resize(static_cast<std::size_t>(n));
    return target.front() == '/' ? target : folder_of(path) + "/" + target;
}

bool can_write(const std::string& path, int mode) { return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

// A new file at path, made in its folder.
OutputTarget& examine_new(OutputTarget& target, const std::string& path) {
    target.kind = OutputTarget::Kind::missing;
    target.path = path;
    target.folder = folder_of(path);
    struct stat folder;
    if (stat(target.folder.c_str(), &folder) != 0) return failed(target, errno);
    if (!S_ISDIR(folder.st_mode)) return failed(target, ENOTDIR);
    target.folder_writable = can_write(target.folder, W_OK | X_OK);
    return target;
}

// Letters for a unique name, different at each call.
std::string unique_letters() {
    static std::uint64_t counter = 0;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(now.tv_sec) << 20 ^
                      static_cast<std::uint64_t>(getpid()) << 40 ^ ++counter * 0x9E3779B97F4A7C15u;
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters;
    for (int i = 0; i < kUniqueLetters; ++i) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDu;
        letters += kLetters[x % (sizeof kLetters - 1)];
    }
    return letters;
}

// A name for a staged file beside target that no file has yet, it is
// hoped; its maker checks.
std::string staged_name_for(const std::string& target) {
    std::string base = base_of(target);
    std::size_t room = kMaxName - 1 - std::strlen(kStagedMark) - kUniqueLetters;
    return folder_of(target) + "/." + base.substr(0, room) + kStagedMark + unique_letters();
}

// A new file beside target, made as a plain open would make it (its mode
// from the umask or the folder's default ACL). Without a name where the
// file system allows it (path left empty), and otherwise under a name of
// its own in path; -1 with errno set when none can be made.
int create_staged(const std::string& target, std::string& path) {
    path.clear();
#ifdef O_TMPFILE
    int unnamed = posix_system::retry_interrupted([&] {
        return ::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kCreateMode);
    });
    // It is given its name through /proc; without /proc it could be given none.
    if (unnamed >= 0 && access(descriptor_name(unnamed).c_str(), F_OK) == 0) return unnamed;
    if (unnamed >= 0) ::close(unnamed);
#endif
    for (int attempt = 0; attempt < kStagedAttempts; ++attempt) {
        path = staged_name_for(target);
        int fd = posix_system::retry_interrupted([&] {
            return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kCreateMode);
        });
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The names of the extended attributes of the file at path (fd >= 0: of
// the file open there), each ended by a NUL; false when they cannot be
// listed. A file system without them lists none.
bool attribute_names(const std::string& path, int fd, std::string& names) {
    for (;;) {
        ssize_t size = fd >= 0 ? flistxattr(fd, nullptr, 0) : listxattr(path.c_str(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        names.assign(static_cast<std::size_t>(size), '\0');
        ssize_t got =
            fd >= 0 ? flistxattr(fd, names.data(), names.size()) : listxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;  // grown meanwhile: listed again
    }
}

bool listed(const std::string& names, const char* name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        if (std::strcmp(names.c_str() + at, name) == 0) return true;
    }
    return false;
}

// Gives the new file at fd the extended attributes of the file at path,
// and no others: its ACL (system.posix_acl_access) among them, copied as
// it is, so that its mask is never taken for the group's bits.
bool copy_attributes(const std::string& path, int fd) {
    std::string old_names, new_names;
    if (!attribute_names(path, -1, old_names) || !attribute_names(path, fd, new_names)) return false;
    // Those the new file was made with (a default ACL's) that the old one lacks.
    for (std::size_t at = 0; at < new_names.size(); at += std::strlen(new_names.c_str() + at) + 1) {
        const char* name = new_names.c_str() + at;
        if (!listed(old_names, name) && fremovexattr(fd, name) != 0) return false;
    }
    for (std::size_t at = 0; at < old_names.size(); at += std::strlen(old_names.c_str() + at) + 1) {
        const char* name = old_names.c_str() + at;
        ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
        std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size < 0 || getxattr(path.c_str(), name, value.data(), value.size()) != size ||
            fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Gives the new file at fd what the file it replaces has (old, at path):
// its owner and group, its extended attributes and ACL, its permission
// bits. False where any of them cannot be set (an owner of another user's
// for one not root, a group it is not in, an attribute of the kernel's).
bool carry_over(int fd, const struct stat& old, const std::string& path) {
    struct stat made;
    if (fstat(fd, &made) != 0) return false;
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        uid_t owner = made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1);
        if (fchown(fd, owner, old.st_gid) != 0) return false;
    }
    // After the owner, whose change drops set-id bits and file capabilities;
    // the bits last, as setting an ACL changes them.
    return copy_attributes(path, fd) && fchmod(fd, old.st_mode & kPermissionBits) == 0;
}

// Gives the file without a name open at fd the name path: 0, or -1 with
// errno set (EEXIST when path names a file already).
int link_unnamed(int fd, const std::string& path) {
    return linkat(AT_FDCWD, descriptor_name(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

OutputTarget examine_output(const std::string& name) {
    OutputTarget target;
    target.name = name;
    target.error = unopenable_name_reason(name);
    if (!target.error.empty()) return target;
    if (name.empty()) return failed(target, ENOENT);
    // Every link in the last part is followed, so that the file it leads to
    // is replaced and the link kept.
    std::string path = name;
    struct stat st;
    for (int followed = 0;; ++followed) {
        if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? examine_new(target, path) : failed(target, errno);
        if (!S_ISLNK(st.st_mode)) break;
        if (is_system_link(path)) {
            target.descriptor = true;
            if (stat(path.c_str(), &st) != 0) return failed(target, errno);
            break;
        }
        if (followed == kMaxLinks) return failed(target, ELOOP);
        path = link_target(path);
        if (path.empty()) return failed(target, errno);
    }
    target.path = path;
    target.identity = posix_system::identity_of(st);
    if (S_ISDIR(st.st_mode)) return failed(target, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        target.kind = OutputTarget::Kind::stream;
        return target;
    }
    target.kind = OutputTarget::Kind::regular;
    if (!can_write(path, W_OK)) return failed(target, errno);
    target.folder = folder_of(path);
    target.folder_writable = can_write(target.folder, W_OK | X_OK);
    // The sticky bit lets only a file's owner, the folder's, or root rename
    // over it.
    struct stat folder;
    uid_t self = geteuid();
    bool sticky_refuses = stat(target.folder.c_str(), &folder) != 0 ||
                          ((folder.st_mode & S_ISVTX) && self != 0 && self != st.st_uid && self != folder.st_uid);
    target.replaceable = target.folder_writable && !sticky_refuses && st.st_nlink == 1;
    return target;
}

OpenResult NativeFile::open_for_reading(const std::string& name) {
    close();
    int fd = posix_system::retry_interrupted([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return OpenResult::refused(std::strerror(errno));
    struct stat st;
    int reason = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (reason != 0) {
        ::close(fd);
        return OpenResult::refused(std::strerror(reason));
    }
    identity_ = posix_system::identity_of(st);
    if (S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
    handle_ = fd;
    return {};
}

std::ptrdiff_t NativeFile::read(std::uint8_t* buffer, std::size_t size, std::string& error) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::read(fd_of(handle_), buffer, size); });
    if (n < 0) error = std::strerror(errno);
    return n;
}

OpenResult NativeFile::open_for_writing(const OutputTarget& target, InPlace in_place) {
    close();
    if (!target.error.empty()) return OpenResult::refused(target.error);
    bool exists = target.kind == OutputTarget::Kind::regular;
    bool as_it_is = target.descriptor || target.kind == OutputTarget::Kind::stream ||
                    (exists && !target.replaceable && in_place == InPlace::allowed);
    if (as_it_is) return open_as_it_is(target.path);
    struct stat old;
    if (exists && stat(target.path.c_str(), &old) != 0) return OpenResult::refused(std::strerror(errno));
    std::string staged;
    int fd = create_staged(target.path, staged);
    struct stat made;
    if (fd < 0 || fstat(fd, &made) != 0) {
        std::string reason = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
            if (!staged.empty()) unlink(staged.c_str());
        }
        return OpenResult::refused(reason);
    }
    if (exists && !carry_over(fd, old, target.path) && in_place == InPlace::allowed) {
        // What the file has cannot all be carried over: it is written in
        // place, as cp writes it, and keeps it.
        ::close(fd);
        if (!staged.empty()) unlink(staged.c_str());
        return open_as_it_is(target.path);
    }
    staged_ = true;
    replaces_existing_ = exists;
    unnamed_ = staged.empty();
    staged_name_ = staged;
    target_path_ = target.path;
    identity_ = posix_system::identity_of(made);
    handle_ = fd;
    return {};
}

OpenResult NativeFile::open_as_it_is(const std::string& path) {
    int fd = posix_system::retry_interrupted([&] { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC); });
    if (fd < 0) return OpenResult::refused(std::strerror(errno));
    struct stat st;
    int reason = fstat(fd, &st) != 0 ? errno : 0;
    // A regular file is written from its start, as a plain open for
    // writing would.
    if (reason == 0 && S_ISREG(st.st_mode) && st.st_size != 0 && ftruncate(fd, 0) != 0) reason = errno;
    if (reason != 0) {
        ::close(fd);
        return OpenResult::refused(std::strerror(reason));
    }
    identity_ = posix_system::identity_of(st);
    handle_ = fd;
    return {};
}

std::ptrdiff_t NativeFile::write(const char* bytes, std::size_t size, std::string& error) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::write(fd_of(handle_), bytes, size); });
    if (n > 0) return n;
    error = std::strerror(n < 0 ? errno : EIO);
    return -1;
}

bool NativeFile::put_in_place(std::string& error) {
    int fd = fd_of(handle_);
    // On the disk before it takes the place of an existing file, so that
    // after a crash that name holds the old file or the new one, never
    // neither. A new name is not flushed, as cp does not: the input is
    // still there.
    if (replaces_existing_ && fdatasync(fd) != 0) return failed_to_place(std::strerror(errno), error);
    bool placed = false;
    if (unnamed_) {
        // A file without a name gets one only now, whole: a new name at
        // once, unless another file has taken it meanwhile; otherwise a
        // name of its own, from which it is renamed over the file it
        // replaces, in one step.
        placed = !replaces_existing_ && link_unnamed(fd, target_path_) == 0;
        if (placed) {
            staged_name_ = target_path_;
        } else {
            int linked = -1;
            for (int attempt = 0; attempt < kStagedAttempts && linked != 0; ++attempt) {
                staged_name_ = staged_name_for(target_path_);
                linked = link_unnamed(fd, staged_name_);
                if (linked != 0 && errno != EEXIST) break;
            }
            if (linked != 0) {
                staged_name_.clear();
                return failed_to_place(std::strerror(errno), error);
            }
        }
        unnamed_ = false;
        interrupt::file_named(staged_name_);
    }
    if (!close(error)) return false;
    if (placed || ::rename(staged_name_.c_str(), target_path_.c_str()) == 0) return true;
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
    if (!staged_) return false;
    // A file without a name went with its descriptor.
    if (unnamed_) return !is_open();
    return posix_system::remove_if_same(staged_name_.c_str(), identity_);
}
