#include "support/processes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace testing_support {

void default_signals() {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    // SIGKILL and SIGSTOP cannot be changed, and the C library keeps a few
    // of the real-time signals for itself: sigaction refuses those.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) sigaction(signal_number, &by_default, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

namespace {

// /bin/sh -c command with the signals at their defaults, its standard
// output (and standard error, if errors_too) into output_fd if it is not
// -1; its process id.
pid_t spawn_shell(const std::string& command, int output_fd, bool errors_too) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
        if (errors_too) posix_spawn_file_actions_adddup2(&actions, output_fd, STDERR_FILENO);
    }
    std::string shell = "/bin/sh", flag = "-c", text = command;
    char* argv[] = {shell.data(), flag.data(), text.data(), nullptr};
    pid_t pid = -1;
    int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) throw std::runtime_error("cannot start /bin/sh: " + std::to_string(failed));
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return status;
}

// command started with its output into a pipe; the pipe's reading end.
// Closed on exec: a program the command leaves running (a tmux server)
// keeps only the descriptors given to it, and the pipe ends.
pid_t spawn_shell_into_pipe(const std::string& command, bool errors_too, int& reading_end) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = spawn_shell(command, ends[1], errors_too);
    close(ends[1]);
    reading_end = ends[0];
    return pid;
}

// Appends to text what fd holds next; false, appending nothing, at its
// end (or on an error that is not an interruption).
bool read_more(int fd, std::string& text) {
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n == 0 || errno != EINTR) return false;
    }
}

}  // namespace

int run_shell(const std::string& command) { return wait_status(spawn_shell(command, -1, false)); }

std::string shell_output(const std::string& command) {
    int out_fd = -1;
    pid_t pid = spawn_shell_into_pipe(command, true, out_fd);
    std::string out;
    while (read_more(out_fd, out)) {
    }
    close(out_fd);
    wait_status(pid);
    return out;
}

RunningShell::RunningShell(const std::string& command) { pid_ = spawn_shell_into_pipe(command, false, out_); }

RunningShell::~RunningShell() {
    if (out_ >= 0) close(out_);
    if (!waited_) {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string RunningShell::line() {
    std::size_t end;
    while ((end = unread_.find('\n')) == std::string::npos && out_ >= 0 && read_more(out_, unread_)) {
    }
    if (end == std::string::npos) return std::exchange(unread_, std::string());
    std::string line = unread_.substr(0, end);
    unread_.erase(0, end + 1);
    return line;
}

int RunningShell::wait() {
    if (out_ >= 0) close(out_);
    out_ = -1;
    if (!waited_) status_ = wait_status(pid_);
    waited_ = true;
    return status_;
}

std::string with_default_signals(const std::string& command) { return "env --default-signal " + command; }

bool runs_program(int pid, const std::filesystem::path& program) {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::canonical(program, ec);
    if (ec) return false;
    // Each line of maps ends with the path of the file mapped, if any.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string& name = file.string();
    for (std::string line; std::getline(maps, line);) {
        if (line.size() > name.size() && line.ends_with(name) && line[line.size() - name.size() - 1] == ' ')
            return true;
    }
    return false;
}

bool signal_pending(int pid, int signal_number) {
    // SigPnd and ShdPnd: the signals pending for the thread and for the
    // whole process, in hexadecimal, signal n as bit n - 1.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
        unsigned long long pending = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
        if ((pending >> (signal_number - 1)) & 1) return true;
    }
    return false;
}

std::string process_name(int pid) {
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return name;
}

}  // namespace testing_support
