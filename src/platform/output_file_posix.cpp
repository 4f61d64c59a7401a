// The output file's system calls on POSIX systems, and the removal of an
// incomplete output when a signal ends the program.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "output/output_file.h"
#include "platform/console.h"
#include "platform/posix_system.h"

namespace {

constexpr mode_t kCreateMode = 0666;  // less the umask

// The signals that end the program while the output is being written.
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler needs, made before it is armed: it may only use
// async-signal-safe calls.
struct InterruptRemoval {
    std::string name;
    std::string message;
    dev_t device = 0;
    ino_t inode = 0;
    struct sigaction previous[std::size(kInterruptSignals)];
    bool installed[std::size(kInterruptSignals)] = {};
};
InterruptRemoval removal;
volatile std::sig_atomic_t removal_armed = 0;

// Removes the file only if its path still names the file that was opened,
// itself and not through a link.
bool remove_if_same(const char* path, dev_t device, ino_t inode) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode &&
           unlink(path) == 0;
}

// Async-signal-safe: one write, its result of no use in a handler.
void write_error_text(std::string_view text) {
    ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

extern "C" void remove_output_and_end(int signal_number) {
    if (removal_armed && remove_if_same(removal.name.c_str(), removal.device, removal.inode)) {
        // After a progress line, on a line of its own.
        if (Console::error_line_open) write_error_text("\n");
        write_error_text(removal.message);
    }
    // Blocked while this handler runs; delivered with its default action on return.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

OutputFile::Opened OutputFile::open_native(const std::string& name, const FileIdentity& not_this) {
    // Not emptied on opening: it must first be known not to be the input.
    int fd = posix_system::retry_interrupted(
        [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kCreateMode); });
    if (fd < 0) {
        open_error_ = std::strerror(errno);
        return Opened::no;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        open_error_ = std::strerror(errno);
        ::close(fd);
        return Opened::no;
    }
    identity_ = posix_system::identity_of(st);
    if (identity_.same_file(not_this)) {
        ::close(fd);
        return Opened::is_input;
    }
    regular_ = S_ISREG(st.st_mode);
    // Emptied only when it holds something: ext4 flushes a file on close
    // that was cut to nothing and written again, which costs the close as
    // much as the writes.
    if (regular_ && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        open_error_ = std::strerror(errno);
        ::close(fd);
        regular_ = false;
        return Opened::no;
    }
    // What is removed if the output is not written in full: the file itself,
    // wherever links in the name lead. If its path cannot be had, nothing is.
    removal_path_.clear();
    if (regular_) {
        if (char* path = realpath(name.c_str(), nullptr)) {
            removal_path_ = path;
            std::free(path);
        } else {
            regular_ = false;
        }
    }
    native_ = fd;
    return Opened::yes;
}

std::ptrdiff_t OutputFile::write_native(const char* bytes, std::size_t size) {
    ssize_t n = posix_system::retry_interrupted([&] { return ::write(static_cast<int>(native_), bytes, size); });
    if (n > 0) return n;
    write_error_ = std::strerror(n < 0 ? errno : EIO);
    return -1;
}

bool OutputFile::close_native() {
    if (::close(static_cast<int>(native_)) == 0) return true;
    if (!write_failed()) write_error_ = std::strerror(errno);
    return false;
}

bool OutputFile::remove_native() {
    return remove_if_same(removal_path_.c_str(), static_cast<dev_t>(identity_.volume),
                          static_cast<ino_t>(identity_.index));
}

void OutputFile::arm_interrupt_removal() {
    removal.name = removal_path_;
    removal.message = "brunavel: interrupted; removed the incomplete output file '" + name_ + "'\n";
    removal.device = static_cast<dev_t>(identity_.volume);
    removal.inode = static_cast<ino_t>(identity_.index);
    removal_armed = 1;
    struct sigaction handler {};
    handler.sa_handler = remove_output_and_end;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i) {
        sigaction(kInterruptSignals[i], nullptr, &removal.previous[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        removal.installed[i] = removal.previous[i].sa_handler != SIG_IGN;
        if (removal.installed[i]) sigaction(kInterruptSignals[i], &handler, nullptr);
    }
}

void OutputFile::disarm_interrupt_removal() {
    if (!removal_armed) return;
    removal_armed = 0;
    for (std::size_t i = 0; i < std::size(kInterruptSignals); ++i) {
        if (removal.installed[i]) sigaction(kInterruptSignals[i], &removal.previous[i], nullptr);
        removal.installed[i] = false;
    }
}
