// The files' system calls on Linux: POSIX calls, and Linux's own where
// they make a staged output safer (O_TMPFILE, the names of /proc). A
// regular output file is written beside the file it replaces, in the same
// folder, and put in its place in one step once it is whole: where the
// file system allows it (O_TMPFILE: tmpfs, ext4, XFS, Btrfs), the file
// written has no name until then, so that not even a kill that no handler
// sees leaves anything behind; elsewhere it is written under a name of its
// own, which begins with the output's (".out.usgs.brunavel-XXXXXX", as
// rsync names its temporary files), readable by its user alone.
//
// An output name is walked one part at a time, as the kernel walks it,
// each folder held open by a descriptor and each link read and followed
// here, so that the kernel's rule for links in shared folders holds
// whatever the system's setting; everything after the question is done
// through the descriptors the walk ends with, never through the name.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/file_names.h"
#include "platform/interrupt.h"
#include "platform/native_file.h"
#include "platform/posix_system.h"

namespace {

constexpr mode_t kCreateMode = 0666;   // less the umask, or what the folder's default ACL gives
constexpr mode_t kPrivateMode = 0600;  // a named staged file's, until it is whole
constexpr mode_t kPermissionBits = 07777;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on links followed in one path
// A staged file's name: '.', the output's own name, this mark, and letters
// that make it unique; within the longest name a folder holds.
constexpr const char* kStagedMark = ".brunavel-";
constexpr int kUniqueLetters = 6;
constexpr std::size_t kMaxName = NAME_MAX;
constexpr int kStagedAttempts = 100;
// Why a staged file is not put in place when its name, in a folder that
// others can write, no longer names it.
constexpr const char* kStagedFileReplaced = "the file written under its own name was replaced by another";
// The controlling terminal's own device, /dev/tty, whatever it is named.
constexpr unsigned kTerminalMajor = 5, kTerminalMinor = 0;
// The extended attributes of POSIX ACLs, and the form of their values:
// a version, then entries of a tag, permissions and an id.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";
constexpr std::size_t kAclHeaderBytes = 4, kAclEntryBytes = 8;
enum AclTag : std::uint16_t { kAclUserObj = 0x01, kAclGroupObj = 0x04, kAclMask = 0x10, kAclOther = 0x20 };

int fd_of(NativeFile::Handle handle) { return static_cast<int>(handle); }

std::string error_text(int error) { return std::strerror(error); }

// The name of the kernel's own for an open descriptor, through which a file
// without a name is given one.
std::string descriptor_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool same(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// The parts of a path, between its slashes.
std::deque<std::string> parts_of(const std::string& path) {
    std::deque<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

bool on_proc(int folder) {
    struct statfs fs;
    return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The kernel's rule for links (fs.protected_symlinks): in a sticky folder
// that everyone can write, a shared temporary folder, a link is followed
// only if it is the follower's own or the folder owner's; another user's
// link there could lead the program anywhere.
bool may_follow(const struct stat& folder, const struct stat& link) {
    bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// Where a name leads: the folder its last part is in (held open), that
// part, and what it is.
struct Walked {
    NativeHandle folder;
    std::string shown;  // the folder as the user would name it, "" for the current one
    std::string base;
    bool exists = false;
    bool system_link = false;  // a link of /proc's own, to what a process has open
    struct stat st {};
    int error = 0;
    OutputTarget::Unsafe unsafe = OutputTarget::Unsafe::none;
    std::string unsafe_link;
};

int open_folder(int at, const char* name) {
    return posix_system::retry_interrupted([&] {
        return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
}

// Walks name as the kernel would, every link of it followed here: a link
// of its last part too, so that the file it leads to is the one written
// and the link stays. The root folder's own parts are looked up by their
// whole names ("/tmp"), and the root is opened only where a file stands
// in it: an emulator that serves a system root of its own (qemu-user's -L)
// then still finds the machine's folders.
Walked walk(const std::string& name) {
    Walked w;
    auto fail = [&](int error) {
        w.error = error;
        return std::move(w);
    };
    const bool folder_named = name.back() == '/';
    bool at_root = name.front() == '/';
    auto start_at_root = [&] {
        at_root = true;
        w.folder.reset();
        w.shown.assign(1, '/');
    };
    if (at_root) {
        start_at_root();
    } else {
        w.folder = NativeHandle(open_folder(AT_FDCWD, "."));
        if (!w.folder.valid()) return fail(errno);
    }
    // Where the next part is looked up, and by what name.
    auto folder = [&] { return at_root ? AT_FDCWD : fd_of(w.folder.get()); };
    auto looked_up = [&](const std::string& part) { return at_root ? "/" + part : part; };
    std::deque<std::string> parts = parts_of(name);
    int links = 0;
    while (!parts.empty()) {
        std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "." && !last) continue;
        if (last && (part == "." || part == "..")) return fail(EISDIR);
        const std::string here = looked_up(part);
        struct stat st;
        bool found = fstatat(folder(), here.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!found && (errno != ENOENT || !last)) return fail(errno);
        if (last && (!found || !S_ISLNK(st.st_mode)) && at_root) {
            // A file in the root folder itself, which is opened now.
            w.folder = NativeHandle(open_folder(AT_FDCWD, "/"));
            at_root = false;
            if (!w.folder.valid()) return fail(errno);
        }
        if (!found) {
            w.base = part;
            if (folder_named) w.error = EISDIR;
            return w;
        }
        if (S_ISLNK(st.st_mode)) {
            if (last && !at_root && on_proc(folder())) {
                w.base = part;
                w.exists = w.system_link = true;
                w.st = st;
                return w;
            }
            struct stat folder_st;
            if ((at_root ? stat("/", &folder_st) : fstat(folder(), &folder_st)) != 0) return fail(errno);
            if (!may_follow(folder_st, st)) {
                w.unsafe = OutputTarget::Unsafe::link_of_another_user;
                w.unsafe_link = w.shown + part;
                return w;
            }
            if (++links > kMaxLinks) return fail(ELOOP);
            std::string target(PATH_MAX, '\0');
            ssize_t n = readlinkat(folder(), here.c_str(), target.data(), target.size());
            if (n <= 0) return fail(n < 0 ? errno : ENOENT);
            target.resize(static_cast<std::size_t>(n));
            std::deque<std::string> leads = parts_of(target);
            parts.insert(parts.begin(), leads.begin(), leads.end());
            if (target.front() == '/') start_at_root();
            if (parts.empty()) return fail(EISDIR);  // a link to "/"
            continue;
        }
        if (last) {
            w.base = part;
            w.exists = true;
            w.st = st;
            if (folder_named && !S_ISDIR(st.st_mode)) w.error = ENOTDIR;
            return w;
        }
        if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        NativeHandle next(open_folder(folder(), here.c_str()));
        struct stat opened;
        if (!next.valid() || fstat(fd_of(next.get()), &opened) != 0 || !same(opened, st)) {
            w.unsafe = OutputTarget::Unsafe::changed;  // swapped since it was looked at
            return w;
        }
        w.folder = std::move(next);
        at_root = false;
        w.shown += part + "/";
    }
    w.error = EISDIR;  // the name of a folder: "/" alone
    return w;
}

// The folder as the user would name it: "." for the current one.
std::string shown_folder(const std::string& shown) {
    if (shown.empty()) return ".";
    return shown.size() > 1 && shown.back() == '/' ? shown.substr(0, shown.size() - 1) : shown;
}

// Whether files can be made and removed in the folder open at folder.
bool folder_writable(int folder) { return faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0; }

// The file attribute flags (chattr) of what is open at fd; 0 when they
// cannot be had.
int flags_of(int fd) {
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

// The flags of the folder open at folder (a descriptor for a path only
// cannot be asked, so it is opened for reading); 0 when unknown.
int folder_flags(int folder) {
    NativeHandle readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return readable.valid() ? flags_of(fd_of(readable.get())) : 0;
}

// The descriptor of this process that the link base of the /proc folder
// open at folder names (/proc/self/fd/N, /dev/fd/N), or -1 for another's.
int own_descriptor(int folder, const std::string& base) {
    struct stat here, own;
    if (base.empty() || base.find_first_not_of("0123456789") != std::string::npos || base.size() > 9) return -1;
    if (fstat(folder, &here) != 0 || stat("/proc/self/fd", &own) != 0 || !same(here, own)) return -1;
    return std::stoi(base);
}

// Why an existing file that cannot be opened for writing cannot, when its
// flags say: the system says only "Operation not permitted".
std::string refused_by_flags(int folder, const std::string& base, const struct stat& st, int error) {
    if (error == EPERM) {
        NativeHandle file(::openat(folder, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened;
        if (file.valid() && fstat(fd_of(file.get()), &opened) == 0 && same(opened, st)) {
            int flags = flags_of(fd_of(file.get()));
            if (flags & FS_IMMUTABLE_FL) return "it is immutable (chattr +i): it cannot be written or replaced";
            if (flags & FS_APPEND_FL) return "it is append-only (chattr +a): it cannot be rewritten or replaced";
        }
    }
    return error_text(error);
}

// Opens the existing regular file base of folder, examined as st, once:
// for reading and writing where it can be (the MicroDem check reads it),
// else for writing; never through a link, nor waiting on a FIFO swapped in.
void open_examined(OutputTarget& target, int folder, const struct stat& st) {
    constexpr int kExamined = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const char* base = target.base.c_str();
    int fd = posix_system::retry_interrupted([&] { return ::openat(folder, base, O_RDWR | kExamined); });
    target.readable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        fd = posix_system::retry_interrupted([&] { return ::openat(folder, base, O_WRONLY | kExamined); });
    }
    if (fd < 0) {
        if (errno == ELOOP || errno == ENXIO) {
            target.unsafe = OutputTarget::Unsafe::changed;  // a link or a FIFO in its place now
            return;
        }
        target.error = refused_by_flags(folder, target.base, st, errno);
        return;
    }
    target.file_handle = NativeHandle(fd);
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !same(opened, st)) target.unsafe = OutputTarget::Unsafe::changed;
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

// A name in the same folder for a staged file of base that no file has
// yet, it is hoped; its maker checks.
std::string staged_name_for(const std::string& base) {
    std::size_t room = kMaxName - 1 - std::strlen(kStagedMark) - kUniqueLetters;
    std::string name(1, '.');
    return name.append(base, 0, room).append(kStagedMark).append(unique_letters());
}

// A new file in folder for base: without a name where the file system
// allows it (name left empty), made as a plain open would make it (its
// mode from the umask or the folder's default ACL), which nobody else can
// reach; otherwise under a name of its own in name, readable by its user
// alone. -1 with errno set when none can be made.
int create_staged(int folder, const std::string& base, std::string& name) {
    name.clear();
#ifdef O_TMPFILE
    int unnamed = posix_system::retry_interrupted([&] {
        return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kCreateMode);
    });
    // It is given its name through /proc; without /proc it could be given none.
    if (unnamed >= 0 && access(descriptor_name(unnamed).c_str(), F_OK) == 0) return unnamed;
    if (unnamed >= 0) ::close(unnamed);
#endif
    for (int attempt = 0; attempt < kStagedAttempts; ++attempt) {
        name = staged_name_for(base);
        int fd = posix_system::retry_interrupted([&] {
            return ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
        });
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The names of the extended attributes of the file open at fd, each ended
// by a NUL; false when they cannot be listed. A file system without them
// lists none.
bool attribute_names(int fd, std::string& names) {
    for (;;) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        names.assign(static_cast<std::size_t>(size), '\0');
        ssize_t got = flistxattr(fd, names.data(), names.size());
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

// The value of the extended attribute name of the file at path (a name of
// /proc for a descriptor that cannot be asked itself); empty when it has
// none.
std::string attribute_at(const std::string& path, const char* name) {
    ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
    std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size <= 0 || getxattr(path.c_str(), name, value.data(), value.size()) != size) return {};
    return value;
}

// Gives the new file at fd the extended attributes of the file open at
// from, and no others: its ACL (system.posix_acl_access) among them,
// copied as it is, so that its mask is never taken for the group's bits;
// its file capabilities, which a write takes away, among them too.
bool copy_attributes(int from, int fd) {
    std::string old_names, new_names;
    if (!attribute_names(from, old_names) || !attribute_names(fd, new_names)) return false;
    // Those the new file was made with (a default ACL's) that the old one lacks.
    for (std::size_t at = 0; at < new_names.size(); at += std::strlen(new_names.c_str() + at) + 1) {
        const char* name = new_names.c_str() + at;
        if (!listed(old_names, name) && fremovexattr(fd, name) != 0) return false;
    }
    for (std::size_t at = 0; at < old_names.size(); at += std::strlen(old_names.c_str() + at) + 1) {
        const char* name = old_names.c_str() + at;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        std::string value(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size < 0 || fgetxattr(from, name, value.data(), value.size()) != size ||
            fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

// Gives the new file at fd what the file open at from (old) has: its
// owner and group, its extended attributes and ACL, and then the
// permission bits mode. False where any of them cannot be set (an owner of
// another user's for one not root, a group it is not in, an attribute of
// the kernel's).
bool carry_over(int fd, int from, const struct stat& old, mode_t mode) {
    struct stat made;
    if (fstat(fd, &made) != 0) return false;
    if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
        uid_t owner = made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1);
        if (fchown(fd, owner, old.st_gid) != 0) return false;
    }
    // After the owner, whose change drops set-id bits and file capabilities;
    // the bits last, as setting an ACL changes them.
    return copy_attributes(from, fd) && fchmod(fd, mode) == 0;
}

// Gives a new file, made readable by its user alone, at fd in folder what a
// plain open would have given it: the folder's default ACL, within the
// mode such an open asks for, or else that mode less the umask.
bool give_new_file_mode(int fd, int folder) {
    std::string acl = attribute_at(descriptor_name(folder), kDefaultAcl);
    if (acl.size() < kAclHeaderBytes || (acl.size() - kAclHeaderBytes) % kAclEntryBytes != 0) {
        mode_t umask_now = umask(0);
        umask(umask_now);
        return fchmod(fd, kCreateMode & ~umask_now) == 0;
    }
    // The owner's, the mask's (or the group's, without a mask) and the
    // others' permissions of the default ACL make the mode.
    unsigned owner = 0, group = 0, mask = 0, other = 0;
    bool masked = false;
    for (std::size_t at = kAclHeaderBytes; at < acl.size(); at += kAclEntryBytes) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(acl[at + i])); };
        unsigned tag = byte(0) | byte(1) << 8, perm = (byte(2) | byte(3) << 8) & 07;
        if (tag == kAclUserObj) owner = perm;
        if (tag == kAclGroupObj) group = perm;
        if (tag == kAclOther) other = perm;
        if (tag == kAclMask) mask = perm, masked = true;
    }
    mode_t mode = (owner << 6 | (masked ? mask : group) << 3 | other) & kCreateMode;
    return fsetxattr(fd, kAccessAcl, acl.data(), acl.size(), 0) == 0 && fchmod(fd, mode) == 0;
}

// Gives the file without a name open at fd the name name in folder: 0, or
// -1 with errno set (EEXIST when that name names a file already).
int link_unnamed(int fd, int folder, const std::string& name) {
    return linkat(AT_FDCWD, descriptor_name(fd).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
}

// Renames from to to in folder only if to names nothing: 0, or -1 with
// errno set. Where the file system cannot do it in one step, a second name
// is given and the first taken away.
int rename_no_replace(int folder, const std::string& from, const std::string& to) {
    if (renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return -1;
    unlinkat(folder, from.c_str(), 0);
    return 0;
}

}  // namespace

void NativeHandle::reset() {
    if (value_ != kNone) ::close(fd_of(value_));
    value_ = kNone;
}

OutputTarget examine_output(const std::string& name) {
    OutputTarget target;
    auto failed = [&](int error) {
        target.error = error_text(error);
        return std::move(target);
    };
    target.name = name;
    target.error = unopenable_name_reason(name);
    if (!target.error.empty()) return target;
    if (name.empty()) return failed(ENOENT);
    Walked w = walk(name);
    target.folder = shown_folder(w.shown);
    target.path = w.shown + w.base;
    target.base = w.base;
    target.unsafe = w.unsafe;
    target.unsafe_link = w.unsafe_link;
    if (w.error != 0) return failed(w.error);
    if (w.unsafe != OutputTarget::Unsafe::none) return target;
    target.folder_handle = std::move(w.folder);
    const int folder = fd_of(target.folder_handle.get());
    if (!w.exists) {
        target.kind = OutputTarget::Kind::missing;
        target.folder_writable = folder_writable(folder);
        return target;
    }
    struct stat st = w.st;
    if (w.system_link) {
        // A descriptor: the program's own is written through itself, another
        // process's is opened through the kernel's link.
        target.descriptor = true;
        target.descriptor_number = own_descriptor(folder, w.base);
        int got = target.descriptor_number >= 0 ? fstat(target.descriptor_number, &st)
                                                : fstatat(folder, w.base.c_str(), &st, 0);
        if (got != 0) return failed(errno);
    }
    target.identity = posix_system::identity_of(st);
    if (S_ISDIR(st.st_mode)) return failed(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        target.kind = OutputTarget::Kind::stream;
        target.terminal = S_ISCHR(st.st_mode) && st.st_rdev == makedev(kTerminalMajor, kTerminalMinor);
        return target;
    }
    target.kind = OutputTarget::Kind::regular;
    if (target.descriptor) return target;
    open_examined(target, folder, st);
    if (!target.error.empty() || target.unsafe != OutputTarget::Unsafe::none) return target;
    target.folder_writable = folder_writable(folder);
    // The sticky bit lets only a file's owner, the folder's, or root rename
    // over it; in a folder where names can only be added, none is removed.
    struct stat folder_st;
    uid_t self = geteuid();
    bool sticky_refuses = fstat(folder, &folder_st) != 0 ||
                          ((folder_st.st_mode & S_ISVTX) && self != 0 && self != st.st_uid && self != folder_st.st_uid);
    bool append_only = folder_flags(folder) & FS_APPEND_FL;
    target.replaceable = target.folder_writable && !sticky_refuses && !append_only && st.st_nlink == 1;
    return target;
}

std::string first_bytes(const OutputTarget& target, std::size_t max) {
    if (!target.readable || !target.file_handle.valid()) return {};
    std::string bytes(max, '\0');
    std::size_t got = 0;
    while (got < max) {
        ssize_t n = posix_system::retry_interrupted([&] {
            return ::pread(fd_of(target.file_handle.get()), bytes.data() + got, max - got, static_cast<off_t>(got));
        });
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

OpenResult NativeFile::open_for_reading(const std::string& name) {
    close();
    int fd = posix_system::retry_interrupted([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); });
    if (fd < 0) return OpenResult::refused(error_text(errno));
    struct stat st;
    int reason = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (reason != 0) {
        ::close(fd);
        return OpenResult::refused(error_text(reason));
    }
    identity_ = posix_system::identity_of(st);
    if (S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
    handle_ = fd;
    return {};
}

std::ptrdiff_t NativeFile::read(std::uint8_t* buffer, std::size_t size, std::string& error) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::read(fd_of(handle_), buffer, size); });
    if (n < 0) error = error_text(errno);
    return n;
}

OpenResult NativeFile::open_for_writing(OutputTarget&& target, InPlace in_place) {
    close();
    if (!target.error.empty()) return OpenResult::refused(target.error);
    bool exists = target.kind == OutputTarget::Kind::regular;
    bool as_it_is = target.descriptor || target.kind == OutputTarget::Kind::stream ||
                    (exists && !target.replaceable && in_place == InPlace::allowed);
    if (as_it_is) return open_as_it_is(target);
    const int folder = fd_of(target.folder_handle.get());
    struct stat old;
    if (exists && fstat(fd_of(target.file_handle.get()), &old) != 0) return OpenResult::refused(error_text(errno));
    std::string staged;
    int fd = create_staged(folder, target.base, staged);
    struct stat made;
    if (fd < 0 || fstat(fd, &made) != 0) {
        std::string reason = error_text(errno);
        if (fd >= 0) {
            ::close(fd);
            if (!staged.empty()) unlinkat(folder, staged.c_str(), 0);
        }
        return OpenResult::refused(reason);
    }
    // Whether what the file has can all be carried over is found out now,
    // the file kept to its user alone; it is carried over again once the
    // data is written, as a write takes set-id bits and capabilities away.
    if (exists && !carry_over(fd, fd_of(target.file_handle.get()), old, kPrivateMode) && in_place == InPlace::allowed) {
        // It is written in place, as cp writes it, and keeps all it has.
        ::close(fd);
        if (!staged.empty()) unlinkat(folder, staged.c_str(), 0);
        return open_as_it_is(target);
    }
    staged_ = true;
    replaces_existing_ = exists;
    unnamed_ = staged.empty();
    staged_name_ = staged;
    target_path_ = target.path;
    identity_ = posix_system::identity_of(made);
    replaced_identity_ = target.identity;
    folder_ = std::move(target.folder_handle);
    replaced_ = std::move(target.file_handle);
    base_ = target.base;
    handle_ = fd;
    return {};
}

OpenResult NativeFile::open_as_it_is(OutputTarget& target) {
    int fd = -1;
    if (target.descriptor_number >= 0) {
        // Through the descriptor itself, as the shell's >&N writes it.
        fd = fcntl(target.descriptor_number, F_DUPFD_CLOEXEC, 0);
        int access = fd >= 0 ? fcntl(fd, F_GETFL) & O_ACCMODE : O_RDONLY;
        if (fd >= 0 && access == O_RDONLY) {
            ::close(fd);
            return OpenResult::refused(error_text(EBADF));
        }
    } else if (target.file_handle.valid()) {
        fd = fd_of(target.file_handle.release());  // the file the question examined
        in_place_ = true;
    } else {
        // Opened now, which waits for a FIFO's reader, and checked to be
        // what was examined.
        const int folder = fd_of(target.folder_handle.get());
        const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (target.descriptor ? 0 : O_NOFOLLOW);
        fd = posix_system::retry_interrupted([&] { return ::openat(folder, target.base.c_str(), flags); });
    }
    if (fd < 0) return OpenResult::refused(error_text(errno));
    struct stat st;
    int reason = fstat(fd, &st) != 0 ? errno : 0;
    if (reason == 0 && !posix_system::identity_of(st).same_file(target.identity)) reason = -1;
    if (reason == 0 && S_ISREG(st.st_mode)) {
        // A regular file is written from its start, as a plain open for
        // writing would; through a descriptor, from where it stands, and
        // one open for appending is appended to.
        int flags = fcntl(fd, F_GETFL);
        off_t from = 0;
        if (target.descriptor_number >= 0) from = (flags & O_APPEND) ? -1 : lseek(fd, 0, SEEK_CUR);
        if (from >= 0 && st.st_size > from && ftruncate(fd, from) != 0) reason = errno;
        if (reason == 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (reason != 0) {
        ::close(fd);
        in_place_ = false;
        return reason < 0 ? OpenResult{OpenResult::Outcome::changed, {}} : OpenResult::refused(error_text(reason));
    }
    identity_ = posix_system::identity_of(st);
    handle_ = fd;
    return {};
}

std::ptrdiff_t NativeFile::write(const char* bytes, std::size_t size, std::string& error) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::write(fd_of(handle_), bytes, size); });
    if (n > 0) return n;
    error = error_text(n < 0 ? errno : EIO);
    return -1;
}

Placing NativeFile::put_in_place(const std::string& placed_note) {
    const int fd = fd_of(handle_);
    const int folder = fd_of(folder_.get());
    // What the file it replaces has, given now that the data is written;
    // a new file under a name of its own gets what a plain open gives.
    if (replaces_existing_) {
        struct stat old;
        int from = fd_of(replaced_.get());
        if (fstat(from, &old) != 0 || !carry_over(fd, from, old, old.st_mode & kPermissionBits)) {
            return failed_to_place(Placing::Outcome::refused, error_text(errno));
        }
    } else if (!unnamed_ && !give_new_file_mode(fd, folder)) {
        return failed_to_place(Placing::Outcome::refused, error_text(errno));
    }
    // On the disk before it takes the place of an existing file, so that
    // after a crash that name holds the old file or the new one, never
    // neither. A new name is not flushed, as cp does not: the input is
    // still there.
    if (replaces_existing_ && fdatasync(fd) != 0)
        return failed_to_place(Placing::Outcome::not_written, error_text(errno));
    replaced_.reset();  // not held open as it is replaced: NFS would keep it as a .nfs file
    if (!replaces_existing_) {
        // A name that was free at the question is taken only if it still is.
        int placed = 0;
        {
            interrupt::Held held;
            if (unnamed_) {
                placed = link_unnamed(fd, folder, base_);
            } else if (!posix_system::names_file(folder, staged_name_.c_str(), identity_)) {
                return failed_to_place(Placing::Outcome::refused, kStagedFileReplaced);
            } else {
                placed = rename_no_replace(folder, staged_name_, base_);
            }
            if (placed == 0) {
                staged_name_ = base_;
                unnamed_ = false;
                interrupt::say_on_end(placed_note);
            }
        }
        if (placed != 0) {
            return failed_to_place(errno == EEXIST ? Placing::Outcome::changed : Placing::Outcome::refused,
                                   error_text(errno));
        }
        std::string error;
        return close(error) ? Placing{} : Placing{Placing::Outcome::not_written, error};
    }
    if (unnamed_) {
        // A file without a name gets a name of its own, from which it is
        // renamed over the file it replaces, in one step.
        interrupt::Held held;
        int linked = -1;
        for (int attempt = 0; attempt < kStagedAttempts && linked != 0; ++attempt) {
            staged_name_ = staged_name_for(base_);
            linked = link_unnamed(fd, folder, staged_name_);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) {
            staged_name_.clear();
            return failed_to_place(Placing::Outcome::refused, error_text(errno));
        }
        unnamed_ = false;
        interrupt::file_named(staged_name_);
    }
    std::string error;
    if (!close(error)) return {Placing::Outcome::not_written, error};
    // Only over the file that was examined, or into its name if it has gone.
    struct stat now;
    bool gone = fstatat(folder, base_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0;
    if (gone && errno != ENOENT) return {Placing::Outcome::refused, error_text(errno)};
    if (!gone && !posix_system::identity_of(now).same_file(replaced_identity_)) return {Placing::Outcome::changed, {}};
    // Nor anything but the file written, which its own name must still name.
    if (!posix_system::names_file(folder, staged_name_.c_str(), identity_)) {
        return {Placing::Outcome::refused, kStagedFileReplaced};
    }
    interrupt::Held held;
    int placed = gone ? rename_no_replace(folder, staged_name_, base_)
                      : renameat(folder, staged_name_.c_str(), folder, base_.c_str());
    if (placed != 0) {
        return {errno == EEXIST ? Placing::Outcome::changed : Placing::Outcome::refused, error_text(errno)};
    }
    staged_name_ = base_;
    interrupt::say_on_end(placed_note);
    return {};
}

bool NativeFile::close(std::string& error) {
    if (handle_ == kNone) return true;
    int closed = ::close(fd_of(handle_));
    handle_ = kNone;
    if (closed == 0) return true;
    error = error_text(errno);
    return false;
}

bool NativeFile::remove_staged(std::string& reason) {
    if (!staged_) return true;
    // A file without a name went with its descriptor.
    if (unnamed_) return !is_open();
    const int folder = fd_of(folder_.get());
    // Not there any more, or another file under its name: nothing of it to remove.
    if (!posix_system::names_file(folder, staged_name_.c_str(), identity_)) return true;
    if (unlinkat(folder, staged_name_.c_str(), 0) == 0) return true;
    reason = error_text(errno);
    return false;
}
